#pragma once
// The shared SAT queue: the coupons other terminals queued in sat_monitor, issued on the PC that holds
// the SAT device.
#include "core/ServicosMenu.h"

#include <QString>

#include <functional>

namespace core {

class Connection;

// Jobs queued (executado 'N' or null) whose sale has a closing row, with the company of that closing.
// A sale id found closed in more than one company gives empresas > 1 unless the job names its company.
struct JobSAT {
    int id = 0;
    QString comando;
    int codvenda = 0;
    int id_empresa = 0;
    int empresas = 0;
};
QList<JobSAT> JobsSATPendentes(Connection &c);

struct ResultadoFilaSAT {
    int emitidos = 0;   // issued successfully
    int falhas = 0;     // marked done with a refusal or a communication failure
    int ignorados = 0;  // other commands, left untouched
    int aguardando = 0; // left queued: sale being closed elsewhere, or the outcome still pending
};

// Serves every queued job once, only while the issuer offers SAT (otherwise every job waits): "ENVIASAT"
// takes the sale's closing lock (a sale locked elsewhere waits for a later pass), issues the sale's coupon
// with the job's own company and marks the job done ('S'); a refusal or a communication failure is written
// to resposta and the job is marked done too; a pending outcome leaves it queued. `respira` runs between
// jobs (the program lets the message loop run there). A call made while another is still running (from
// inside `respira`) returns at once without touching any job.
ResultadoFilaSAT ProcessaFilaSAT(Connection &c, EmissorFiscal &emissor, const std::function<void()> &respira = {});

// True when this PC is the one the setting EDITMONITORPC names (blanks and letter case aside).
bool EhPCMonitorSAT(const QString &editMonitorPC, const QString &nomeTerminal);

} // namespace core
