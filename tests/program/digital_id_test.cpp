// The "Add Digital ID" wizard of the running program: a new ID into a new PKCS#12 file over the
// main frame, found again with its password after the program starts again; the store handles
// the common-dialogs module hands out.
#include "program_fixture.h"

#include "editing/cmdlg_module.h"
#include "editing/digital_id_wizard.h"
#include "editing/global_wnd.h"
#include "host/app_impl.h"
#include "host/lang.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

using qx::test::ProgramFixture;

// Searches children at every depth for one of type T with this control number. The first match
// wins, and without one the result is null.
template <typename T> T* byId(QWidget* parent, int id)
{
    for (T* child : parent->findChildren<T*>())
        if (qx::host::GetDlgCtrlID(child) == id)
            return child;
    return nullptr;
}

// Answers the wizard's pages from a repeating zero-delay timer, one step per tick; a page without
// a step is cancelled.
class PageDriver : public QObject {
public:
    // The timer also fires inside the event loop of a modal page. That is how the pages get
    // answered while the call that opened them is still waiting.
    PageDriver()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* page = qobject_cast<CPDE_DigitalIDPage*>(QApplication::activeModalWidget());
            // A tick may fall before a page is up or between two pages; it then does nothing and
            // uses up no step.
            if (!page || !page->isVisible())
                return;
            parents.append(page->parentWidget());
            if (steps.empty()) {
                // Closes a page that no step is meant for. It would otherwise stay open and the
                // test would never end.
                page->done(2);
                return;
            }
            // Taken off the queue before it runs, so the next tick goes on with the following
            // step.
            auto step = std::move(steps.front());
            steps.pop_front();
            step(page);
        });
        m_timer.start();
    }
    std::deque<std::function<void(QDialog*)>> steps;
    // One entry for each page met, cancelled ones included, so its size is the number of pages
    // shown.
    QList<QWidget*> parents;

private:
    QTimer m_timer;
};

void click(QWidget* page, int id)
{
    QPushButton* button = byId<QPushButton>(page, id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clears the field and types with real key events, so the page reacts as it does to a user.
void type(QWidget* page, int id, const QString& text)
{
    QLineEdit* edit = byId<QLineEdit>(page, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

class DigitalIDProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldData = qgetenv("XDG_DATA_HOME");
        // Set before the program starts, so that its data goes into the test's folder and not into
        // the user's own.
        qputenv("XDG_DATA_HOME", QFile::encodeName(program.Folder() + QStringLiteral("/data")));
        ASSERT_TRUE(program.Start());
    }
    void TearDown() override
    {
        // The program stops while the test's data folder is still set, and only then is the old
        // value put back.
        program.Stop();
        qputenv("XDG_DATA_HOME", m_oldData);
    }
    // Fetched anew on each call, because a restart in the middle of a test may bring another host
    // and module.
    IGlobalWnd* dialogs() const { return GetGlobalWndInterface(program.Host()); }

    ProgramFixture program;

private:
    QByteArray m_oldData;
};

TEST_F(DigitalIDProgram, NewIDIntoAFileIsFoundAgainAfterARestart)
{
    ASSERT_NE(dialogs(), nullptr);
    const QString target = program.Folder() + QStringLiteral("/Ann Lee.pfx");
    PageDriver driver;
    // Four steps for four pages, taken in this order. The last one gives the file and the
    // password, typed twice.
    driver.steps = {
        [](QDialog* p) {
            QTest::mouseClick(byId<QRadioButton>(p, 2841), Qt::LeftButton);
            click(p, qx::editing::kWizardNext);
        },
        [](QDialog* p) { click(p, qx::editing::kWizardNext); },
        [](QDialog* p) {
            type(p, 21055, QStringLiteral("Ann Lee"));
            type(p, 20243, QStringLiteral("ann.lee@example.com"));
            click(p, qx::editing::kWizardNext);
        },
        [target](QDialog* p) {
            type(p, 20239, target);
            type(p, 1003, QStringLiteral("secret1"));
            type(p, 1004, QStringLiteral("secret1"));
            click(p, 1);
        },
    };
    QString path;
    QString password;
    auto* module = dynamic_cast<CPDE_CMDlg_Module*>(dialogs());
    ASSERT_NE(module, nullptr);
    const int handedOut = module->CountCertStores();
    // Returns only after the last page has closed; the driver does its work during this call.
    HCERTSTORE store = dialogs()->AddDigitalID(program.MainFrame(), &path, &password);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(module->CountCertStores(), handedOut + 1);
    ASSERT_EQ(driver.parents.size(), 4);
    for (QWidget* parent : driver.parents)
        EXPECT_EQ(parent, static_cast<QWidget*>(program.MainFrame()));
    EXPECT_EQ(path, target);
    EXPECT_EQ(password, QStringLiteral("secret1"));
    ASSERT_EQ(store->count(), 1);
    // A copy of the certificate's bytes, which outlives the restart. It is the key for finding the
    // file again.
    const QByteArray der = store->at(0).der();
    EXPECT_EQ(store->at(0).simpleName(), QStringLiteral("Ann Lee"));

    // The program starts again: the store gives the file and its password back.
    program.Stop();
    ASSERT_TRUE(program.Start());
    QString foundPath;
    QString foundPassword;
    // Path and password start out empty here, so both must come from what was stored before the
    // restart.
    ASSERT_EQ(dialogs()->FindDigitalIDFile(der, &foundPath, &foundPassword), 1);
    EXPECT_EQ(foundPath, target);
    EXPECT_EQ(foundPassword, QStringLiteral("secret1"));
    QProcess tool;
    // Reads the file with a separate tool, so the check does not rest on the program's own reader.
    // With -nokeys it prints no private key.
    tool.start(QStringLiteral("openssl"),
        {QStringLiteral("pkcs12"), QStringLiteral("-in"), foundPath, QStringLiteral("-passin"),
            QStringLiteral("pass:") + foundPassword, QStringLiteral("-nokeys")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_TRUE(tool.readAllStandardOutput().contains("CN = Ann Lee"));

    // Each opened handle is its own copy, kept by the module; a purge keeps the ID.
    module = dynamic_cast<CPDE_CMDlg_Module*>(dialogs());
    const int before = module->CountCertStores();
    EXPECT_EQ(dialogs()->PurgeDigitalIDStore(), 1);
    HCERTSTORE first = dialogs()->OpenDigitalIDStore();
    HCERTSTORE second = dialogs()->OpenDigitalIDStore();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, second);
    EXPECT_EQ(module->CountCertStores(), before + 2);
    ASSERT_EQ(first->count(), 1);
    EXPECT_EQ(first->at(0).der(), der);

    // With the file gone the next purge drops the ID.
    ASSERT_TRUE(QFile::remove(target));
    EXPECT_EQ(dialogs()->PurgeDigitalIDStore(), 1);
    EXPECT_EQ(dialogs()->FindDigitalIDFile(der, &foundPath, &foundPassword), 0);
    EXPECT_EQ(dialogs()->OpenDigitalIDStore()->count(), 0);
    EXPECT_EQ(first->count(), 1);  // an earlier handle is a copy
}

TEST_F(DigitalIDProgram, CancelledWizardHandsOutNothing)
{
    auto* module = dynamic_cast<CPDE_CMDlg_Module*>(dialogs());
    ASSERT_NE(module, nullptr);
    PageDriver driver;  // no steps: the first page is cancelled
    // A marker value: a cancelled wizard must leave the caller's path as it was. The password
    // pointer may be null.
    QString path = QStringLiteral("kept");
    EXPECT_EQ(dialogs()->AddDigitalID(program.MainFrame(), &path, nullptr), nullptr);
    EXPECT_EQ(path, QStringLiteral("kept"));
    EXPECT_EQ(module->CountCertStores(), 0);
    EXPECT_EQ(driver.parents.size(), 1);
}

}  // namespace
