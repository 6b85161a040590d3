// Saves a form of 2500 widgets (text fields, check boxes sharing one appearance, combo boxes and
// list boxes over 25 pages) whose /AcroForm asks for appearances: the forms module's save hook
// rebuilds every widget, then the document is written. The target is under 2 s.
// With --import-value, one value of MB megabytes is imported into a text field of the form
// from an XFDF file, and the peak resident memory that took is printed (target under 300 MB
// for 10 MB).
//
//   qx_bench_forms [--widgets N] [--keep FILE] [--import-value MB]

#include "../bench_help.h"
#include "annot/annot_module.h"
#include "document/doc_source.h"
#include "document/document_impl.h"
#include "forms/inter_form.h"
#include "forms/module.h"
#include "host/app_impl.h"
#include "host/module.h"
#include "host/registry_manager.h"
#include "pdfcore/save.h"
#include "widgets/font_map_factory.h"

#include "../../tests/forms/pdf_objects.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a run cannot distort a result. The
// value keeps its fraction of a millisecond.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Objects 1 catalog, 2 pages, 3 the shared check-box stream, then per page its page object and
// its widgets.
QByteArray buildForm(int widgets)
{
    // The page count is rounded up, so a last partly filled page is still made: 2500 widgets give
    // 25 pages, 2501 give 26 and 0 give none.
    const int perPage = 100;
    const int pages = (widgets + perPage - 1) / perPage;
    // Object N sits at index N - 1. The first three slots are held empty, because the catalog and
    // the page tree can be written only once the loops have gathered the lists of fields and
    // pages.
    std::vector<std::string> objects(3);
    std::string kids, fields;
    for (int p = 0; p < pages; ++p) {
        // The number is taken before the slot is added. The first page is object 4 with its
        // widgets in 5 to 104, so the second page is object 105.
        const int pageNumber = int(objects.size()) + 1;
        objects.emplace_back();
        kids += std::to_string(pageNumber) + " 0 R ";
        std::string annots;
        // The second condition ends the last page early when the widgets do not fill it.
        for (int i = 0; i < perPage && p * perPage + i < widgets; ++i) {
            const int number = int(objects.size()) + 1;
            const int n = p * perPage + i;
            // Four columns 140 apart and rows 30 apart. The last widget of a full page (i = 99)
            // starts at 440, 740 and ends at 560, 764, just inside the 612 by 792 page; a 26th row
            // would end at 794, above it, so raising perPage needs a tighter grid.
            const int x = 20 + (i % 4) * 140, y = 20 + (i / 4) * 30;
            const std::string rect = "/Rect [" + std::to_string(x) + " " + std::to_string(y) + " " +
                std::to_string(x + 120) + " " + std::to_string(y + 24) + "]";
            std::string kind;
            // The kinds take turns, so four widgets are enough to have one of each. Widget 0 must
            // stay a text field, since the import below fills the field named f0.
            switch (n % 4) {
            case 0:
                kind = "/FT /Tx /V (Value " + std::to_string(n) + ") /DA (/Helv 10 Tf 0 g)";
                break;
            // Both states point to object 3, so the check boxes of the whole form refer to one
            // stream: 625 of them in a form of 2500.
            case 1:
                kind = "/FT /Btn /V /Yes /AS /Yes /MK << /CA (8) /BC [0] >> /AP << /N << /Yes 3 0 "
                       "R /Off 3 0 R >> >>";
                break;
            // 131072 is bit 18 of the field flags, which makes a choice field a combo box; the
            // default case below leaves it out and gets a list box.
            case 2:
                kind = "/FT /Ch /Ff 131072 /Opt [(one) (two)] /V (two) /DA (/Helv 10 Tf 0 g)";
                break;
            // /I counts from 0, so [2] selects the third option, (c).
            default:
                kind = "/FT /Ch /Opt [(a) (b) (c)] /I [2] /DA (/Helv 8 Tf 0 g)";
                break;
            }
            // Field and widget are one merged dictionary, which is why the same object number goes
            // into the page's /Annots and into the form's /Fields.
            objects.push_back("<< /Type /Annot /Subtype /Widget /P " + std::to_string(pageNumber) +
                " 0 R /T (f" + std::to_string(n) + ") " + rect + " " + kind + " >>");
            annots += std::to_string(number) + " 0 R ";
            fields += std::to_string(number) + " 0 R ";
        }
        // The page goes into the slot kept for it above, now that the numbers of its widgets are
        // known.
        objects[pageNumber - 1] =
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots + "] >>";
    }
    // NeedAppearances is the flag that main looks for again after the save. The check boxes have
    // no /DA of their own, so this default one applies to them, and its font size 0 means
    // automatic size.
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields +
        "] /NeedAppearances true /DA (/Helv 0 Tf 0 g) >> >>";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    objects[2] = "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\n"
                 "endstream";
    // The references written above hold only if the objects keep this order and are numbered from
    // 1.
    return qx::forms::test::makePdf(objects);
}

// The peak resident memory of the process in kB; with `reset` it starts counting again first.
long peakResidentKb(bool reset = false)
{
    // Writing 5 to clear_refs sets the kernel's peak back to the present resident size. The file
    // is local to this block, so it is closed and its buffer written out before the status is read
    // below.
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmHWM:   55408 kB" loses its six-character label and the padding, and the
    // first word left is the number. Where the file or the line is not there, as on systems other
    // than Linux, the result is 0.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

}  // namespace

// What --help prints: the notes above.
constexpr const char* kBenchUsage =
    R"usage(Saves a form of 2500 widgets (text fields, check boxes sharing one appearance, combo boxes and
list boxes over 25 pages) whose /AcroForm asks for appearances: the forms module's save hook
rebuilds every widget, then the document is written. The target is under 2 s.
With --import-value, one value of MB megabytes is imported into a text field of the form
from an XFDF file, and the peak resident memory that took is printed (target under 300 MB
for 10 MB).

  qx_bench_forms [--widgets N] [--keep FILE] [--import-value MB]
)usage";

// Exits 0 when the target is met, 1 when the form or the document cannot be set up, and 2 when the
// target is missed.
int main(int argc, char** argv)
{
    if (qx::bench::answerHelp(argc, argv, kBenchUsage))
        return 0;
    int widgets = 2500;
    const char* keep = nullptr;
    int importMb = 0;
    for (int i = 1; i < argc; ++i) {
        // An option that comes last without its value is ignored, as is an unknown one. Text that
        // is not a number counts as 0.
        if (!std::strcmp(argv[i], "--widgets") && i + 1 < argc)
            widgets = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = argv[++i];
        else if (!std::strcmp(argv[i], "--import-value") && i + 1 < argc)
            importMb = std::atoi(argv[++i]);
    }
    // An import needs just the text field f0, so the form is kept at one widget of each kind,
    // whatever --widgets says.
    if (importMb > 0)
        widgets = 4;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir dir;
    ::setenv("QX_SETTINGS_DIR", dir.path().toLocal8Bit().constData(), 0);
    // Qt picks its platform plugin here, so QT_QPA_PLATFORM has to be set before this line. The 0
    // passed to setenv leaves a value from the caller's environment in force.
    QApplication qapp(argc, argv);
    qx::host::SetAppRegistryNames(QStringLiteral("QuorixSoft"), QStringLiteral("QuorixPDF"));
    qx::host::SetFontMapFactory(qx::widgets::fontMapFactory());

    const QString input = dir.filePath(QStringLiteral("form.pdf"));
    {
        // The file's scope ends before the document is loaded, so that the form is completely on
        // disk by then.
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(buildForm(widgets));
    }
    int status = 0;
    {
        CPE_AppImpl app;
        app.SetModuleFactory(qx::host::kRowBaseAnnot, &CreateBaseAnnotModule);
        app.SetModuleFactory(qx::host::kRowBaseForm, &CreateBaseFormModule);
        app.LoadModules();
        QString path = input;
        auto source = std::make_unique<CPE_DocSource>();
        source->CreateFacade();
        // 1 is the one result taken as success.
        if (source->LoadDocument(&path, 0) != 1)
            return 1;
        IPDE_PEDocument* doc = source->GetFacade();
        source->GetFacade()->AttachSource(source->GetProvider());
        app.AddOpenDocument(doc);
        app.FireDocumentOpened(doc);

        if (importMb > 0) {
            auto* form = dynamic_cast<CBF_InterForm*>(doc->GetReaderInterForm());
            const QString data = dir.filePath(QStringLiteral("value.xfdf"));
            {
                QFile f(data);
                if (!form || !f.open(QIODevice::WriteOnly))
                    return 1;
                f.write("<xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><fields><field "
                        "name=\"f0\"><value>");
                // The value is written as repeated blocks of 1 MiB, so preparing it does not put
                // the whole value into this process's memory before the measurement.
                const QByteArray mb(1 << 20, 'v');
                for (int i = 0; i < importMb; ++i)
                    f.write(mb);
                f.write("</value></field></fields></xfdf>");
            }
            // The peak is reset just before the import. The second call must not reset it, or the
            // peak being measured would be lost.
            const long before = peakResidentKb(true);
            const auto start = Clock::now();
            const bool done = form->ImportXFDFFile(data);
            const double ms = msSince(start);
            const double peak = double(peakResidentKb() - before) / 1024;
            std::printf("import of a %d MB value: peak %.1f MB over the start, %.0f ms, %s  "
                        "(target < 300 MB for 10 MB)\n",
                importMb, peak, ms, done ? "imported" : "REFUSED");
            // The target scales with the value at 30 MB for each megabyte: 300 MB for 10, 150 MB
            // for 5. A refused import misses it whatever its memory.
            status = done && peak < 30.0 * importMb ? 0 : 2;
            app.RemoveDocument(doc);
            source.reset();
            app.Teardown();
            return status;
        }
        const QString output =
            keep ? QString::fromLocal8Bit(keep) : dir.filePath(QStringLiteral("saved.pdf"));
        // The clock is not restarted between the two steps, so the total compared with the target
        // includes the hook.
        const auto start = Clock::now();
        app.FireWillSave(doc, 0);
        const double hook = msSince(start);
        qx::pdfcore::saveToFile(*doc->GetPDFDocument(), output);
        const double total = msSince(start);
        auto* module = dynamic_cast<CBF_Module*>(GetBaseFormInterface(&app));
        // Looks at the document in memory, not at the written file. Without this check a hook that
        // did nothing would pass as a very fast one.
        const bool cleared = !qx::pdfcore::catalog(*doc->GetPDFDocument())
                                  .get("AcroForm")
                                  .contains("NeedAppearances");
        std::printf("widgets %d  save hook %.0f ms  with writing %.0f ms  (target < 2000 ms)  "
                    "flag %s\n",
            widgets, hook, total, cleared ? "cleared" : "KEPT");
        (void)module;
        status = total < 2000 && cleared ? 0 : 2;
        // The document leaves the application before its source is destroyed, and the application
        // is torn down last.
        app.RemoveDocument(doc);
        source.reset();
        app.Teardown();
    }
    return status;
}
