#include "core/FilaSAT.h"

#include "core/Database.h"
#include "core/TravaFechamento.h"

namespace core {

namespace {

bool g_filaAtiva = false;

} // namespace

QList<JobSAT> JobsSATPendentes(Connection &c)
{
    // A job that names its company is matched with that company's closing only.
    const Result r = c.exec(QStringLiteral("select s.id, s.comando, s.codvenda, min(e.emp_001) as id_empresa, "
                                           "count(distinct e.emp_001) as empresas "
                                           "from sat_monitor s join encerravenda e on e.ven_001 = s.codvenda "
                                           "and (s.id_empresa is null or e.emp_001 = s.id_empresa) "
                                           "where s.executado = 'N' or s.executado is null "
                                           "group by s.id, s.comando, s.codvenda order by s.id"));
    QList<JobSAT> jobs;
    for (int i = 0; i < r.rowCount(); ++i) {
        JobSAT j;
        j.id = r.field(i, QStringLiteral("id")).asInt();
        j.comando = r.field(i, QStringLiteral("comando")).asString();
        j.codvenda = r.field(i, QStringLiteral("codvenda")).asInt();
        j.id_empresa = r.field(i, QStringLiteral("id_empresa")).asInt();
        j.empresas = r.field(i, QStringLiteral("empresas")).asInt();
        jobs.append(j);
    }
    return jobs;
}

namespace {

// After the device answered: run again on a fresh connection (the sale's closing lock taken again).
void marcaExecutado(Connection &c, int id, const QVariant &resposta)
{
    transacaoFechamento(c, [&] {
        if (resposta.isValid())
            c.exec(QStringLiteral("update sat_monitor set executado = 'S', resposta = :resp where id = :id"),
                   Params{{QStringLiteral("resp"), resposta.toString().left(8000)}, {QStringLiteral("id"), id}});
        else
            c.exec(QStringLiteral("update sat_monitor set executado = 'S' where id = :id"), Params{{QStringLiteral("id"), id}});
    }, true);
}

bool aindaNaFila(Connection &c, int id)
{
    const Result r = c.exec(QStringLiteral("select 1 from sat_monitor where id = :id "
                                           "and (executado = 'N' or executado is null)"),
                            Params{{QStringLiteral("id"), id}});
    return !r.isEmpty();
}

} // namespace

ResultadoFilaSAT ProcessaFilaSAT(Connection &c, EmissorFiscal &emissor, const std::function<void()> &respira)
{
    ResultadoFilaSAT res;
    if (g_filaAtiva || !emissor.oferece(rota::SAT))
        return res;
    g_filaAtiva = true;
    struct Libera {
        ~Libera() { g_filaAtiva = false; }
    } libera;

    const QList<JobSAT> jobs = JobsSATPendentes(c);
    for (const JobSAT &job : jobs) {
        // A job whose answer could not be written even on a fresh connection stays queued: its next pass finds
        // the sale's CF-e (or its pending session) and answers it.
        try {
            if (job.comando == QLatin1String("ENVIASAT") && aindaNaFila(c, job.id)) {
                if (job.empresas > 1) {
                    // The sale id alone cannot tell which company's sale this is: issuing would risk the
                    // coupon of another company's sale.
                    marcaExecutado(c, job.id,
                                   QStringLiteral("Venda %1 encerrada em mais de uma empresa: cupom não emitido pela fila.")
                                       .arg(job.codvenda));
                    ++res.falhas;
                } else {
                    TravaFechamento trava(c, job.id_empresa, job.codvenda);
                    if (!trava.obtida() || !aindaNaFila(c, job.id)) {
                        ++res.aguardando;
                    } else {
                        const ResultadoFiscal r = semExcecao([&] { return emissor.AutorizarSAT(c, job.codvenda, job.id_empresa, true); });
                        switch (r.situacao) {
                        case ResultadoFiscal::Autorizado:
                            marcaExecutado(c, job.id, QVariant());
                            ++res.emitidos;
                            break;
                        case ResultadoFiscal::FalhaComunicacao:
                            marcaExecutado(c, job.id, r.mensagem);
                            ++res.falhas;
                            break;
                        case ResultadoFiscal::Recusado: {
                            // The generator writes its own reply; keep it, or record its message when it wrote none.
                            const Result atual = c.exec(QStringLiteral("select resposta from sat_monitor where id = :id"),
                                                        Params{{QStringLiteral("id"), job.id}});
                            const QString escrita = atual.isEmpty() ? QString() : atual.field(0, 0).asString();
                            const QString propria = r.mensagem.isEmpty() ? QString::number(r.codigoRet)
                                                                         : QStringLiteral("%1 - %2").arg(r.codigoRet).arg(r.mensagem);
                            marcaExecutado(c, job.id, escrita.trimmed().isEmpty() ? QVariant(propria) : QVariant());
                            ++res.falhas;
                            break;
                        }
                        case ResultadoFiscal::Pendente:
                            // Sent, answer unknown: the issuer resolves the key on the next pass before sending again.
                            ++res.aguardando;
                            break;
                        }
                    }
                }
            } else if (job.comando != QLatin1String("ENVIASAT")) {
                ++res.ignorados;
            }
        } catch (const std::exception &) {
            ++res.aguardando;
        }
        if (respira)
            respira();
    }
    return res;
}

bool EhPCMonitorSAT(const QString &editMonitorPC, const QString &nomeTerminal)
{
    const QString pc = editMonitorPC.trimmed();
    return !pc.isEmpty() && pc.compare(nomeTerminal.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace core
