// Field locks and long-term validation updates judged by the change detector, on forms that
// pyHanko signs and updates at test time, each verdict compared with pyHanko's own.
#include "program_fixture.h"
#include "pyhanko.h"
#include "signed_pdf.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "platform/cert_keys.h"
#include "platform/cert_store.h"
#include "platform/prompts.h"
#include "security/signature/sig_detector.h"
#include "security/signature/sig_event_handler.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_sign_doc_dlg.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_signing.h"
#include "security/signature/sig_ui_mgr.h"
#include "security/signature/sig_value.h"
#include "security/signature/signature_handler.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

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

// The files of pyhanko_locks.py, made once, and pyHanko's verdicts on them by name; empty
// without pyHanko.
struct Corpus {
    QTemporaryDir folder;
    QString python;
    std::map<QString, QString> verdicts;
};

const Corpus& corpus()
{
    static Corpus* made = [] {
        auto* c = new Corpus;
        c->python = pyhankoPython();
        if (!c->python.isEmpty())
            c->verdicts = runPyhankoScript(c->python,
                QStringLiteral(QX_SECURITY_TESTS_DIR "/pyhanko_locks.py"), {c->folder.path()});
        return c;
    }();
    return *made;
}

#define REQUIRE_PYHANKO()                                                                          \
    if (corpus().python.isEmpty())                                                                 \
    GTEST_SKIP() << "pyHanko is not installed (scripts/setup.sh installs it, or set "              \
                    "QX_PYHANKO to its virtual environment)"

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
        if (name.startsWith(QLatin1String("form-")))
            continue;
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

// pyHanko's document timestamps (a local TSA) verified as signatures of their own: intact over
// the signed ranges, the token's time as the signing time; a changed byte of the ranges makes
// it invalid, as pyHanko finds it not intact.
TEST(SignatureLocks, DocumentTimestampsAreVerified)
{
    REQUIRE_PYHANKO();
    VerifyingModule module;
    int judged = 0;
    for (const auto& [name, verdict] : corpus().verdicts) {
        if (!name.startsWith(QLatin1String("ltv-timestamp")))
            continue;
        for (const bool tampered : {false, true}) {
            SCOPED_TRACE(name.toStdString() + (tampered ? " tampered" : ""));
            QFile file(corpus().folder.filePath(name + QStringLiteral(".pdf")));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QByteArray bytes = file.readAll();
            if (tampered) {
                const qsizetype at = bytes.indexOf("Order form");
                ASSERT_GT(at, 0);
                bytes[at] = 'B';
            }
            const QString path = corpus().folder.filePath(QStringLiteral("judged.pdf"));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
            out.close();
            qx::pdfcore::OpenResult opened = Document::openMemory(bytes);
            ASSERT_TRUE(opened.ok());
            Object stamp;
            const Object fields =
                qx::pdfcore::catalog(opened.document).get("AcroForm").get("Fields");
            for (int i = 0; i < fields.size(); ++i)
                if (fields.at(i).get("T").toText() == QLatin1String("Stamp"))
                    stamp = fields.at(i);
            ASSERT_TRUE(stamp.get("V").get("Type").isName("DocTimeStamp"));
            CSG_SignatureV value(stamp, nullptr);
            const int state = value.Verify(&module);
            EXPECT_EQ(state, tampered ? kSigStateInvalid : kSigStateValid);
            const CSG_PKIVerifyResult* result = value.GetVerifyResult();
            ASSERT_NE(result, nullptr);
            EXPECT_LT(std::abs(result->m_signingTime.secsTo(QDateTime::currentDateTimeUtc())), 600);
            EXPECT_EQ(result->m_CertStore.Count(), 1);
            const std::map<QString, QString> pyhanko = runPyhankoScript(corpus().python,
                QStringLiteral(QX_SECURITY_TESTS_DIR "/pyhanko_locks.py"),
                {QStringLiteral("--judge"), path,
                    corpus().folder.filePath(QStringLiteral("root.pem"))});
            const auto found = pyhanko.find(QStringLiteral("Stamp"));
            ASSERT_NE(found, pyhanko.end());
            EXPECT_EQ(found->second.section(u' ', 1, 1) == QLatin1String("1"), !tampered)
                << found->second.toStdString();
            ++judged;
            opened.document.close();
        }
    }
    EXPECT_EQ(judged, 6);
}

// Our approval signature through Sign Document on pyHanko's certification at P 2 and P 3 of a
// form whose text fields have no appearance (/NeedAppearances): the fields keep what they had,
// and both signatures read valid in ours, in pyHanko and in pdfsig.
TEST(SignatureLocks, OurSignatureOnAnotherProgramsCertifiedFormKeepsItsCertification)
{
    REQUIRE_PYHANKO();
    qx::test::ProgramFixture program;
    ASSERT_TRUE(program.Start());
    CSG_Module* module = GetSignatureModule(program.Host());
    ASSERT_NE(module, nullptr);
    const PrivateKey caKey = PrivateKey::generateRsa(2048);
    const Certificate ca =
        makeCertificate(caKey, CertRequest {}.name(QStringLiteral("Our Root")).ca());
    const PrivateKey key = PrivateKey::generateRsa(2048);
    const Certificate cert = makeCertificate(key,
        CertRequest {}
            .name(QStringLiteral("Ann Lee"))
            .serialNo("\x03")
            .usage("digitalSignature,nonRepudiation"),
        ca, caKey);
    {
        QFile id(qx::platform::userStoreFolder(QStringLiteral("My")) + QStringLiteral("/id.p12"));
        ASSERT_TRUE(id.open(QIODevice::WriteOnly));
        id.write(qx::platform::exportPkcs12(cert, key, QString()));
        QFile pem(program.Folder() + QStringLiteral("/ours.pem"));
        ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
        pem.write("-----BEGIN CERTIFICATE-----\n" + ca.der().toBase64() +
            "\n-----END CERTIFICATE-----\n");
    }
    module->SetInstantlySign(0);
    module->SetShowPESPDialog(0);
    CSG_SignatureC::SetDialogRunner([](CSG_SignDocDlg& dialog) {
        dialog.show();
        dialog.GetSignButton()->click();
        return dialog.result() == QDialog::Accepted;
    });
    for (const char* level : {"p2", "p3"}) {
        SCOPED_TRACE(level);
        const QString form = corpus().folder.filePath(QStringLiteral("form-%1.pdf").arg(level));
        const QString target = program.Folder() + QStringLiteral("/signed-%1.pdf").arg(level);
        ASSERT_TRUE(program.Open(form));
        program.Prompter().clear();
        program.Prompter().answerMessageBox(qx::platform::IDYES);
        program.Prompter().answerSaveFile(target);
        // Signing the empty field "Approve", as a click on it does.
        IPDE_PEDocument* document = program.Host()->GetActiveDocument();
        CSG_Signatures* collection = module->GetEventHandler()->GetSigsMgr()->Find(document);
        ASSERT_NE(collection, nullptr);
        CSG_SignatureF* approve = nullptr;
        for (int i = 0; i < collection->CountUnsigned(); ++i)
            if (collection->GetUnsigned(i)->GetFieldDict().get("T").toText() ==
                QLatin1String("Approve"))
                approve = collection->GetUnsigned(i);
        ASSERT_NE(approve, nullptr);
        CSG_SignatureC signing(module, 0);
        ASSERT_TRUE(signing.SignField(approve, 0, 0));
        ASSERT_TRUE(QFile::exists(target));
        for (const char* field : {"Sig1", "Approve"}) {
            const Judged ours = judgeField(target, QString::fromLatin1(field));
            EXPECT_EQ(ours.answer, std::string(field) == "Sig1" ? 2 : 0)
                << field << ": " << ours.reason.toStdString();
        }
        const std::map<QString, QString> pyhanko = runPyhankoScript(corpus().python,
            QStringLiteral(QX_SECURITY_TESTS_DIR "/pyhanko_locks.py"),
            {QStringLiteral("--judge"), target,
                corpus().folder.filePath(QStringLiteral("root.pem")),
                program.Folder() + QStringLiteral("/ours.pem")});
        EXPECT_EQ(pyhanko.size(), 2u);
        for (const auto& [field, verdict] : pyhanko)
            EXPECT_TRUE(verdict.startsWith(QLatin1String("1 1")))
                << field.toStdString() << " " << verdict.toStdString();
        QProcess pdfsig;
        pdfsig.start(QStringLiteral("pdfsig"), {target});
        ASSERT_TRUE(pdfsig.waitForFinished(20000));
        const QString out = QString::fromUtf8(pdfsig.readAllStandardOutput());
        EXPECT_EQ(out.count(QStringLiteral("Signature is Valid.")), 2) << out.toStdString();
    }
    CSG_SignatureC::SetDialogRunner({});
}

}  // namespace
