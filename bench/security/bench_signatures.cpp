// Verifies every signature of a document open in the running program, each with its change
// detection, and compares with one plain open of the same file by the PDF core and with the
// whole process of poppler's pdfsig over it.
//
//   qx_bench_signatures [FILE] [--runs N] [--revisions N]
//
// Without FILE it signs a one-page form with a made-up identity and appends N revisions (40 by
// default), each adding a comment to the page, so the detector has every revision to compare.

#include "../bench_help.h"
#include "program_fixture.h"
#include "signed_pdf.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "security/signature/sig_event_handler.h"
#include "security/signature/sig_module.h"
#include "security/signature/sig_signatures.h"
#include "security/signature/sig_value.h"
#include "view/view.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace qx::security::test;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its own copy, so sorting leaves the caller's samples in run order. With an even count it
// returns the upper of the two middle values: 1, 2, 3, 4 gives 3. No samples give 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The signed form, then one revision a comment: the page with its /Annots grown by one.
QByteArray makeSignedFile(int revisions)
{
    const PrivateKey key = PrivateKey::generateRsa(2048);
    const Certificate cert = makeCertificate(key, CertRequest {});
    QByteArray pdf = signedPdf(cert, key);
    // Each revision writes page object 3 anew with its whole /Annots array, so this string keeps
    // growing and carries all earlier references; leaving one out would take that annotation off
    // the page.
    std::string annots = "4 0 R 6 0 R";
    for (int i = 0; i < revisions; ++i) {
        // Numbers run upwards from 100, so each comment gets an object of its own and none
        // replaces an earlier one: 40 revisions use 100 to 139.
        const int number = 100 + i;
        annots += " " + std::to_string(number) + " 0 R";
        // Squares of 10 points stand on a 12-point grid, 20 to a row. For i = 25, x is 10 + 5 * 12
        // = 70 and y is 20 + 12 = 32. On the 300 by 400 page 31 rows fit, which is 620 comments.
        const float x = 10.0f + float(i % 20) * 12;
        const float y = 20.0f + float(i / 20) * 12;
        // The result becomes the input of the next round, so the revisions stack up, each holding
        // the new square and the rewritten page.
        pdf = appendRevision(pdf,
            {{number,
                 "<< /Type /Annot /Subtype /Square /P 3 0 R /Rect [" + std::to_string(x) + " " +
                     std::to_string(y) + " " + std::to_string(x + 10) + " " +
                     std::to_string(y + 10) + "] /C [1 0 0] >>"},
                {3,
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [" + annots +
                        "] >>"}});
    }
    return pdf;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Verifies every signature of a document open in the running program, each with its change
detection, and compares with one plain open of the same file by the PDF core and with the
whole process of poppler's pdfsig over it.

  qx_bench_signatures [FILE] [--runs N] [--revisions N]

Without FILE it signs a one-page form with a made-up identity and appends N revisions (40 by
default), each adding a comment to the page, so the detector has every revision to compare.
)usage";

int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    int runs = 5;
    // Matters only without FILE. Zero is accepted and leaves the signed form with nothing
    // appended, while runs is held to at least 1 so that there is a sample to take.
    int revisions = 40;
    QString file;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--revisions") && i + 1 < argc)
            revisions = std::max(0, std::atoi(argv[++i]));
        else
            file = QString::fromLocal8Bit(argv[i]);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt picks its platform plugin while this object is built, so the variable has to be set
    // before it. The 0 passed to setenv keeps a value the user has already set.
    QApplication qapp(argc, argv);
    // The directory is deleted with this object, so it lives in main's scope: the program, the
    // core and pdfsig all read the file from it later.
    QTemporaryDir scratch;
    if (file.isEmpty()) {
        file = scratch.filePath(QStringLiteral("signed.pdf"));
        // The file object ends with this block, which flushes and closes it before the program
        // opens the same path.
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(makeSignedFile(revisions)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    qx::test::ProgramFixture program;
    if (!program.Start() || !program.Open(file)) {
        std::fprintf(stderr, "cannot start the program on %s\n", qPrintable(file));
        return 1;
    }
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    CSG_Module* module = GetSignatureModule(program.Host());
    if (!doc || !module) {
        std::fprintf(stderr, "no document or signature module\n");
        return 1;
    }
    // Stays null when there is no event handler. The loop below tests for that, so this case ends
    // in the same "no signed field" exit as a document without signatures.
    CSG_Signatures* signatures =
        module->GetEventHandler() ? module->GetEventHandler()->GetSigsMgr()->Find(doc) : nullptr;
    std::vector<CSG_SignatureV*> values;
    for (int i = 0; signatures && i < signatures->CountSigned(); ++i)
        if (CSG_SignatureV* value = signatures->GetSigned(i)->GetSignatureV())
            values.push_back(value);
    if (values.empty()) {
        std::fprintf(stderr, "%s has no signed field\n", qPrintable(file));
        return 2;
    }

    std::vector<double> ours, plain;
    int state = -1;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        for (CSG_SignatureV* value : values) {
            // Each run marks the signature unverified first, so Verify starts from the same state
            // every time and not from the result of the run before.
            value->MarkUnverified();
            state = value->Verify(module);
        }
        // One sample is the sum over all signatures of the document, not the time of a single one.
        ours.push_back(msSince(start));

        const Clock::time_point open = Clock::now();
        // Opened afresh in each run, next to the verification, so both medians come from the same
        // stretch of time. Counting the pages is part of the sample; closing the document is not,
        // as that happens after the sample is stored.
        qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(file);
        if (!opened.ok() || opened.document.pageCount() < 1) {
            std::fprintf(stderr, "the core cannot open %s\n", qPrintable(file));
            return 1;
        }
        plain.push_back(msSince(open));
    }
    std::printf("signatures %zu, last state %d, runs %d\n", values.size(), state, runs);
    std::printf("verify with change detection median %8.2f ms\n", median(ours));
    std::printf("plain open                   median %8.2f ms\n", median(plain));
    // The floor of 0.001 ms keeps the division defined when the median is 0. A verification of 40
    // ms against an open of 8 ms prints 5.00.
    std::printf("ratio                               %8.2f\n",
        median(ours) / std::max(0.001, median(plain)));
    // pdfsig over the same file, the whole process (it reads and verifies every signature).
    std::vector<double> tool;
    for (int run = 0; run < runs; ++run) {
        QProcess pdfsig;
        const Clock::time_point start = Clock::now();
        pdfsig.start(QStringLiteral("pdfsig"), {file});
        // False when pdfsig could not be started or ran for over 60 seconds. The loop then stops,
        // and with no sample at all the comparison is left out, so the tool is optional.
        if (!pdfsig.waitForFinished(60000))
            break;
        tool.push_back(msSince(start));
    }
    if (!tool.empty()) {
        std::printf("pdfsig whole process         median %8.2f ms\n", median(tool));
        std::printf("ours / pdfsig                       %8.2f\n",
            median(ours) / std::max(0.001, median(tool)));
    }
    // Comes after the last use of doc, module and the signature values, which are plain pointers
    // obtained through the running program.
    program.Stop();
    // No target is set here, so the exit code tells only whether the measurement could be made,
    // not how the ratios came out.
    return 0;
}
