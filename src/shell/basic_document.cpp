// The built-in document of the shell: the PDF core's document and a plain page view that
// renders the pages one after the other in time slices.
#include "shell/shell_document.h"

#include "host/lang.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/document.h"
#include "pdfcore/render.h"
#include "platform/prompts.h"
#include "shell/command_line.h"
#include "shell/shell_hooks.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// From points (72 per inch) to pixels at 96 per inch: a Letter page of 612 x 792 points becomes
// 816 x 1056 pixels.
constexpr float kZoom = 96.0f / 72.0f;
constexpr int kGap = 8;
constexpr int kRenderSliceMs = 30;

// Lays out every page in the constructor, then renders them in page order from a timer, one job at
// a time. Pages not yet rendered are painted as white rectangles, so the scroll range is right
// from the start.
class BasicPageWidget : public QWidget {
public:
    explicit BasicPageWidget(const qx::pdfcore::Document& doc, QWidget* parent) : QWidget(parent), m_doc(doc)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        setPalette(p);
        int count = 0;
        try {
            // If the count cannot be read it stays 0: the widget has no pages and the timer is not
            // started.
            count = m_doc.pageCount();
        } catch (...) {
        }
        int y = kGap;
        int width = 0;
        for (int i = 0; i < count; ++i) {
            QRect r;
            try {
                const qx::pdfcore::IntRect area =
                    qx::pdfcore::renderArea(m_doc, i, {qx::pdfcore::pageToDevice(m_doc, i, kZoom), {}, 0, 0xffffffff});
                r = QRect(kGap, y, area.x1 - area.x0, area.y1 - area.y0);
            } catch (...) {
                // A page whose area cannot be computed gets the Letter size at kZoom. Each page
                // must add one entry, because renderStep() uses the same number as page index and
                // as index into m_pages.
                r = QRect(kGap, y, 816, 1056);
            }
            m_pages.push_back({r, {}});
            // The next page starts one gap below this one: with Letter pages the tops are at 8,
            // 1072 and 2136.
            y += r.height() + kGap;
            width = std::max(width, r.width() + 2 * kGap);
        }
        setMinimumSize(width, y);
        // Interval 0 fires each time the event loop has handled its pending events, so rendering
        // runs between input and paint events.
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { renderStep(); });
        if (!m_pages.empty())
            m_timer.start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (const Page& page : m_pages) {
            if (page.image.isNull())
                painter.fillRect(page.rect, Qt::white);
            else
                painter.drawImage(page.rect.topLeft(), page.image);
        }
    }

private:
    struct Page {
        QRect rect;
        QImage image;
    };

    // One timer tick: starts or continues the job of page m_next, and moves to the next page once
    // that job has ended, whether it succeeded or not.
    void renderStep()
    {
        if (m_next >= static_cast<int>(m_pages.size())) {
            m_timer.stop();
            return;
        }
        try {
            if (!m_job)
                m_job = std::make_unique<qx::pdfcore::RenderJob>(
                    m_doc, m_next,
                    qx::pdfcore::RenderOptions{qx::pdfcore::pageToDevice(m_doc, m_next, kZoom), {},
                                               qx::pdfcore::RenderAnnotations | qx::pdfcore::RenderFormFields,
                                               0xffffffff});
            // An unfinished job stays in m_job and m_next is unchanged, so the next tick carries
            // on with the same page.
            if (m_job->continueRendering(kRenderSliceMs) == qx::pdfcore::RenderStatus::ToBeContinued)
                return;
            if (m_job->status() == qx::pdfcore::RenderStatus::Done)
                m_pages[static_cast<size_t>(m_next)].image = qx::pdfcore::toQImage(m_job->takeBitmap());
        } catch (...) {
        }
        // Also reached after an exception or a failed job. The page then keeps its null image and
        // stays white, and moving on prevents endless retries.
        m_job.reset();
        update(m_pages[static_cast<size_t>(m_next)].rect);
        // True once, for page 0. repaint() paints at once, unlike update(), so the page is drawn
        // before the notification goes out.
        if (m_next++ == 0) {
            repaint();
            qx::shell::NotifyFirstPageRendered(this);
        }
    }

    qx::pdfcore::Document m_doc;
    std::vector<Page> m_pages;
    // Declared after m_doc and therefore destroyed before it.
    std::unique_ptr<qx::pdfcore::RenderJob> m_job;
    int m_next = 0;
    QTimer m_timer;
};

class BasicShellDocument : public IPE_ShellDocument {
public:
    BOOL OnOpenDocument(const QString& path) override
    {
        const QString password = PendingOpenPassword();
        // Cleared before the open, so the password serves this one attempt and is not tried on the
        // next document if this one fails.
        PendingOpenPassword().clear();
        qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path, password);
        // A document that still needs a password counts as a failed open, and m_doc is left as it
        // was.
        if (!opened.document.isOpen() || opened.document.needsPassword()) {
            QString text;
            LoadLangString(text, "QelPDF", 5405);
            if (text.isEmpty())
                text = QStringLiteral("file error: not found or could not be opened.");
            qx::platform::messageBox(text, {}, qx::platform::MB_OK | qx::platform::MB_ICONERROR);
            return 0;
        }
        m_doc = opened.document;
        return 1;
    }
    BOOL IsModified() override { return 0; }
    int SaveModifiedEx(int, int) override { return 1; }
    void OnCloseDocument() override { m_doc = {}; }
    QWidget* CreateView(QWidget* parent) override
    {
        auto* area = new QScrollArea(parent);
        area->setWidget(new BasicPageWidget(m_doc, area));
        area->setAlignment(Qt::AlignHCenter);
        return area;
    }
    BOOL IsSecured() override { return m_doc.isOpen() && m_doc.isEncrypted() ? 1 : 0; }

private:
    qx::pdfcore::Document m_doc;
};

qx::shell::ShellDocumentFactory& factorySlot()
{
    // Created on first call, so a factory can be set at any point of start-up, even from another
    // file's static initialisation.
    static qx::shell::ShellDocumentFactory factory;
    return factory;
}

}  // namespace

namespace qx::shell {

ShellDocumentFactory SetShellDocumentFactory(ShellDocumentFactory factory)
{
    // Hands back the previous factory, so the caller can put it back later.
    return std::exchange(factorySlot(), std::move(factory));
}

std::unique_ptr<IPE_ShellDocument> CreateShellDocument()
{
    // With no factory set, the built-in document is used.
    return factorySlot() ? factorySlot()() : CreateBasicShellDocument();
}

std::unique_ptr<IPE_ShellDocument> CreateBasicShellDocument()
{
    return std::make_unique<BasicShellDocument>();
}

}  // namespace qx::shell
