/*
 * Holds one process-wide previewer behind an atomic pointer. preview_report hands each document to
 * the previewer installed last, or logs the report's name and returns false when none is
 * installed.
 */
#include "platform/report/report_preview.h"

#include <atomic>

#include "common/logs.h"
#include "platform/report/report_document.h"

namespace {
std::atomic<report_previewer*> g_previewer{nullptr};
}

void install_report_previewer(report_previewer* previewer) {
    g_previewer.store(previewer);
}

bool preview_report(const report_document& doc) {
    report_previewer* p = g_previewer.load();
    if (!p) {
        write_log(QStringLiteral("Предпросмотр отчета \"%1\" недоступен").arg(doc.name));
        return false;
    }
    p->preview(doc);
    return true;
}
