// The entry point of both deliverables; they differ only in the table source they link.
#include <QMessageBox>
#include <cstdio>

#include "connection_records.h"
#include "display.h"
#include "form_linkscope.h"
#include "handler_errors.h"
#include "linkscope_application.h"
#include "single_instance.h"

int main(int argc, char** argv) {
    // Checked before the application object is created, so a missing display ends with a message
    // on stderr and exit code 1.
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "%s: no display to show the window on (DISPLAY is not set)\n",
                     argc > 0 ? argv[0] : "PLinkscope");
        return 1;
    }
    LinkscopeApplication application(argc, argv);

    // Kept until main returns, so the mark lasts while the event loop runs; a temporary would drop
    // it at once and let a second instance start.
    const SingleInstanceMarker marker;
    if (marker.AnotherInstanceRuns()) {
        QMessageBox::information(nullptr, QString::fromUtf8(kApplicationTitle),
                                 QStringLiteral("The program already start"));
        return 0;
    }

    TFormLinkscope form(FormLinkscopeSetup{{}, [] { RefreshConnectionTables(); }});
    form.show();
    return application.exec();
}
