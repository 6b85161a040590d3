// Field locks and long-term validation updates judged by the change detector, on forms that
// pyHanko signs and updates at test time, each verdict compared with pyHanko's own.
#include "pyhanko.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "security/signature/sig_detector.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using namespace qx::security::test;

// The signature in the field named `name`, and the detector's answer on it.
struct Judged {
    int answer = -1;
    QString reason;
};

Judged judgeField(const QString& path, const QString& name)
{
    QFile file(path);
    Judged judged;
    if (!file.open(QIODevice::ReadOnly))
        return judged;
    qx::pdfcore::OpenResult opened = Document::openMemory(file.readAll());
    if (!opened.ok())
        return judged;
    Document document = opened.document;
    const Object fields = qx::pdfcore::catalog(document).get("AcroForm").get("Fields");
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).get("T").toText() != name)
            continue;
        CSG_DMDetector detector(document, nullptr);
        judged.answer = detector.Detect(fields.at(i).get("V"));
        judged.reason = detector.GetReason();
    }
    document.close();
    return judged;
}

// Every case of pyhanko_locks.py: a lock (Include, Exclude, All, a /Lock the signature does
// not repeat) × the field filled (locked or not) × the level (approval, P 2, P 3), and the
// long-term validation updates (pyHanko's /DSS, a catalog adding only /DSS, a document
// timestamp, both) with a plain fill beside them at P 1, 2 and 3. Ours permits what pyHanko
// permits, and names the locked field; a /Lock alone locks too (pyHanko reads a field's lock only
// through the signature's FieldMDP transform).
TEST(SignatureLocks, FieldLocksAndValidationUpdatesAsPyhankoJudgesThem)
{
    const QString python = pyhankoPython();
    if (python.isEmpty())
        GTEST_SKIP() << "pyHanko is not installed (scripts/setup.sh installs it, or set "
                        "QX_PYHANKO to its virtual environment)";
    QTemporaryDir folder;
    const std::map<QString, QString> verdicts = runPyhankoScript(
        python, QStringLiteral(QX_SECURITY_TESTS_DIR "/pyhanko_locks.py"), {folder.path()});
    ASSERT_GE(verdicts.size(), 36u);
    int locked = 0;
    int validation = 0;
    for (const auto& [name, verdict] : verdicts) {
        SCOPED_TRACE(name.toStdString() + " (pyHanko: " + verdict.toStdString() + ")");
        const bool pyhankoPermits = verdict.startsWith(u'1');
        const bool lockAlone = name.startsWith(QLatin1String("lock-lockonly"));
        const bool lockedFill = name.endsWith(QLatin1String("-locked"));
        const bool expected = lockAlone && lockedFill ? false : pyhankoPermits;
        const Judged ours = judgeField(folder.filePath(name + QStringLiteral(".pdf")), "Sig1");
        ASSERT_TRUE(ours.answer == 0 || ours.answer == 2 || ours.answer == 3)
            << ours.answer << " " << ours.reason.toStdString();
        EXPECT_EQ(ours.answer != 3, expected) << ours.reason.toStdString();
        if (lockedFill) {
            ++locked;
            EXPECT_TRUE(ours.reason.contains(QStringLiteral("\u201cname\u201d")))
                << ours.reason.toStdString();
        }
        if (name.startsWith(QLatin1String("ltv-"))) {
            ++validation;
            EXPECT_TRUE(pyhankoPermits);
        }
    }
    EXPECT_EQ(locked, 12);
    EXPECT_EQ(validation, 12);
}

}  // namespace
