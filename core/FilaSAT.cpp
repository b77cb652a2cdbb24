#include "core/FilaSAT.h"

#include "core/Database.h"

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

void marcaExecutado(Connection &c, int id, const QVariant &resposta)
{
    if (resposta.isValid())
        c.exec(QStringLiteral("update sat_monitor set executado = 'S', resposta = :resp where id = :id"),
               Params{{QStringLiteral("resp"), resposta.toString().left(8000)}, {QStringLiteral("id"), id}});
    else
        c.exec(QStringLiteral("update sat_monitor set executado = 'S' where id = :id"), Params{{QStringLiteral("id"), id}});
}

bool aindaNaFila(Connection &c, int id)
{
    const Result r = c.exec(QStringLiteral("select 1 from sat_monitor where id = :id "
                                           "and (executado = 'N' or executado is null)"),
                            Params{{QStringLiteral("id"), id}});
    return !r.isEmpty();
}

} // namespace

ResultadoFilaSAT ProcessaFilaSAT(Connection &c, EmissorCFeFila &emissor, const std::function<void()> &respira)
{
    ResultadoFilaSAT res;
    if (g_filaAtiva)
        return res;
    g_filaAtiva = true;
    struct Libera {
        ~Libera() { g_filaAtiva = false; }
    } libera;

    const QList<JobSAT> jobs = JobsSATPendentes(c);
    for (const JobSAT &job : jobs) {
        if (job.comando == QLatin1String("ENVIASAT") && aindaNaFila(c, job.id)) {
            if (job.empresas > 1) {
                // The sale id alone cannot tell which company's sale this is: issuing would risk the
                // coupon of another company's sale.
                marcaExecutado(c, job.id,
                               QStringLiteral("Venda %1 encerrada em mais de uma empresa: cupom não emitido pela fila.")
                                   .arg(job.codvenda));
                ++res.falhas;
            } else {
                int codigoRet = 0;
                QString mensagem, erro;
                bool ok = false, lancou = false;
                try {
                    ok = emissor.Autorizar(job.codvenda, job.id_empresa, true, codigoRet, mensagem);
                } catch (const DbError &e) {
                    lancou = true;
                    erro = e.message();
                } catch (const std::exception &e) {
                    lancou = true;
                    erro = QString::fromUtf8(e.what());
                }
                if (lancou) {
                    marcaExecutado(c, job.id, erro);
                    ++res.falhas;
                } else if (ok) {
                    marcaExecutado(c, job.id, QVariant());
                    ++res.emitidos;
                } else {
                    // The generator writes its own reply; keep it, or record its message when it wrote none.
                    const Result r = c.exec(QStringLiteral("select resposta from sat_monitor where id = :id"),
                                            Params{{QStringLiteral("id"), job.id}});
                    const QString atual = r.isEmpty() ? QString() : r.field(0, 0).asString();
                    const QString propria = mensagem.isEmpty() ? QString::number(codigoRet)
                                                               : QStringLiteral("%1 - %2").arg(codigoRet).arg(mensagem);
                    marcaExecutado(c, job.id, atual.trimmed().isEmpty() ? QVariant(propria) : QVariant());
                    ++res.falhas;
                }
            }
        } else if (job.comando != QLatin1String("ENVIASAT")) {
            ++res.ignorados;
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
