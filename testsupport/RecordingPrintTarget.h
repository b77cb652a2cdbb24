#pragma once
// A print target for tests: records each job (queue, copies, duplex, paper, pages) instead of printing, and
// keeps the last report printed (for its PDF).
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"

#include <QList>

namespace testsupport {

class RecordingPrintTarget : public reports::PrintTarget {
public:
    struct Job {
        reports::PrintJob job;
        QList<QSizeF> paperMM;
        int pages = 0;
    };
    RecordingPrintTarget() { reports::setPrintTarget(this); }
    ~RecordingPrintTarget() override { reports::setPrintTarget(nullptr); }
    void print(const reports::PreparedReport &r, const reports::PrintJob &job) override
    {
        Job j{job, {}, r.pageCount()};
        for (const auto &p : r.pages)
            j.paperMM << p.sizeMM;
        jobs << j;
        ultimo = r;
        if (semImpressoraPadrao && job.printerName.isEmpty())
            throw reports::ReportError(job.semImpressora.isEmpty()
                                           ? QStringLiteral("Nenhuma impressora foi indicada e o sistema não tem impressora padrão.")
                                           : job.semImpressora);
    }
    // As on a machine without a default printer: a job naming no printer is recorded, then fails as CUPS
    // would, whatever printers this machine has.
    bool semImpressoraPadrao = false;
    QList<Job> jobs;
    reports::PreparedReport ultimo;
};

} // namespace testsupport
