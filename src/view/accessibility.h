// What screen readers see of a document view: the page window is a read-only document whose
// children are its pages; each page's children are the annotations that offer accessibility
// objects of their own. The objects hold only a pointer to what they describe; once that is
// gone they stay registered with Qt and answer invalid.
#pragma once

#include <QAccessibleInterface>
#include <QPointer>
#include <QWidget>

class CPE_PageWindow;
class CPE_PageViewImpl;

namespace qx::view {

// Installs the factory that gives page windows their document objects (once per process).
void InstallAccessibleFactory();

}  // namespace qx::view

class CAccDocumentProxyObject : public QAccessibleInterface {
public:
    explicit CAccDocumentProxyObject(CPE_PageWindow* window);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Document; }
    QAccessible::State state() const override;

private:
    CPE_PageWindow* preview() const;

    QPointer<QWidget> m_window;
};

class CAccPageProxyObject : public QAccessibleInterface {
public:
    CAccPageProxyObject(CPE_PageViewImpl* pageView, CPE_PageWindow* window);

    // The page view is going away: every answer from now on is that of an invalid object.
    void Disconnect() { m_pageView = nullptr; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Client; }
    QAccessible::State state() const override;

private:
    // The annotations' own objects, in annotation order.
    std::vector<QAccessibleInterface*> annotObjects() const;
    QAccessibleInterface* annotObject(void* annot) const;

    CPE_PageViewImpl* m_pageView;
    QPointer<QWidget> m_window;
};
