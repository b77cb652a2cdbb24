#include "fiscal/OperacoesNFCe.h"

#include "core/Database.h"
#include "core/DmPrincipal.h"
#include "fiscal/AutorizarNFCe.h"
#include "nfe_services/DAZuNFeConsulta.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeRecepcao.h"
#include "nfe_services/DAZuNFeWebServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <stdexcept>

namespace fiscal {

namespace {

const QString kErroDesconhecido = QStringLiteral("Erro desconhecido (Erro na função)");

core::StatusNFe statusDoComponente(nfe::TStatusDAZuNFe s)
{
    using S = nfe::TStatusDAZuNFe;
    switch (s) {
    case S::stIdle: return core::StatusNFe::Ocioso;
    case S::stNFeStatusServico: return core::StatusNFe::StatusServico;
    case S::stNFeRecepcao: return core::StatusNFe::Envio;
    case S::stNFeRetRecepcao: return core::StatusNFe::Retorno;
    case S::stNFeConsulta: return core::StatusNFe::Consulta;
    case S::stNFeCancelamento: return core::StatusNFe::Cancelamento;
    case S::stNFeInutilizacao: return core::StatusNFe::Inutilizacao;
    case S::stNFeRecibo: return core::StatusNFe::Recibo;
    case S::stNFeCadastro: return core::StatusNFe::Cadastro;
    case S::stNFeEmail: return core::StatusNFe::Email;
    case S::stNFeCCe: return core::StatusNFe::CartaCorrecao;
    case S::stNFeEvento: return core::StatusNFe::Evento;
    case S::stDistDFeInt: return core::StatusNFe::Processando;
    default: return core::StatusNFe::Outro;
    }
}

} // namespace

DocumentoVendaNFCe lerDocumentoVenda(core::Connection &c, int id_venda, int id_empresa)
{
    core::Result r = c.exec(QStringLiteral(R"(
select v.ven_037 as "DataHoraEmissao", v.ven_038 as "ChaveAut",
       coalesce(v.nfce_contingencia, false) as nfce_contingencia,
       coalesce(v.nfce_contingencia_enviada, false) as nfce_contingencia_enviada
  from venda v
 where v.ven_001 = :VENDA and v.emp_001 = :EMPRESA)"),
                            core::Params{{QStringLiteral("VENDA"), id_venda}, {QStringLiteral("EMPRESA"), id_empresa}});
    if (r.isEmpty())
        throw std::runtime_error(QStringLiteral("Venda %1 não encontrada.").arg(id_venda).toStdString());
    DocumentoVendaNFCe d;
    d.DataHoraEmissao = r.field(0, QStringLiteral("DataHoraEmissao")).asDateTime();
    d.ChaveAut = r.field(0, QStringLiteral("ChaveAut")).asString().trimmed();
    d.nfce_contingencia = r.field(0, QStringLiteral("nfce_contingencia")).asBool();
    d.nfce_contingencia_enviada = r.field(0, QStringLiteral("nfce_contingencia_enviada")).asBool();
    return d;
}

QString arquivoDocumento(const QString &pasta, const DocumentoVendaNFCe &doc)
{
    QString p = pasta;
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p + doc.DataHoraEmissao.toString(QStringLiteral("yyyyMM")) + QLatin1Char('/') + doc.ChaveAut +
           QStringLiteral("-nfe.xml");
}

QString textoArquivoNaoEncontrado(const QString &caminho)
{
    return QStringLiteral("Arquivo XML não encontrado! Caminho: ") + caminho;
}

void ligaStatusJanela(TNFCe &c, bool emissaoNFCe)
{
    // The component may report from a worker thread: the window is reached through the event loop.
    c.OnStatusChange = [emissaoNFCe](dfe::TDAZuDFe &sender) {
        const core::StatusNFe st = statusDoComponente(static_cast<nfe::TDAZuNFe &>(sender).Status());
        auto mostra = [st, emissaoNFCe] {
            if (core::temDmPrincipal())
                core::DmPrincipal().DAZuNFe1StatusChange(st, emissaoNFCe);
        };
        QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread())
            QMetaObject::invokeMethod(app, mostra, Qt::QueuedConnection);
        else
            mostra();
    };
}

TransmitirContingenciaNFCe::TransmitirContingenciaNFCe()
{
    ligaStatusJanela(FDAZuNFe, false);
}

bool TransmitirContingenciaNFCe::transmitir(const QString &caminho, int &codigoRet, QString &mensagem)
{
    mensagem = kErroDesconhecido;
    codigoRet = -1;
    TNFCe &c = FDAZuNFe;
    c.NotasFiscais().Clear();
    if (!QFile::exists(caminho)) {
        mensagem = textoArquivoNaoEncontrado(caminho);
        return false;
    }
    bool ok = false;
    try {
        c.NotasFiscais().LoadFromFile(caminho);
        if (Validar)
            c.NotasFiscais().Validar();
        // The signed document goes as stored: no new signature.
        executaForaDaJanela([&] { c.WebServices().Envia(QStringLiteral("1"), true, false); });
        ok = nfe::TDAZuNFe::CstatConfirmada(c.NotasFiscais()[0].NFe().procNFe.cStat);
        if (!ok)
            mensagem = c.WebServices().Enviar().xMotivo();
    } catch (const std::exception &e) {
        mensagem = QString::fromUtf8(e.what());
    }
    if (ok)
        textoDoRetorno(c, codigoRet, mensagem);
    c.NotasFiscais().Clear();
    return ok;
}

ConsultarNFCe::ConsultarNFCe()
{
    ligaStatusJanela(FDAZuNFe, false);
}

bool ConsultarNFCe::Consultar(const QString &caminho, int &codigoRet, QString &mensagem)
{
    mensagem = kErroDesconhecido;
    codigoRet = -1;
    TNFCe &c = FDAZuNFe;
    c.NotasFiscais().Clear();
    if (!QFile::exists(caminho)) {
        mensagem = textoArquivoNaoEncontrado(caminho);
        return false;
    }
    bool ok = false;
    try {
        c.NotasFiscais().LoadFromFile(caminho);
        if (Validar)
            c.NotasFiscais().Validar();
        executaForaDaJanela([&] { c.Consultar(); });
        // Authorised late (150) is authorised too.
        ok = nfe::TDAZuNFe::CstatConfirmada(c.WebServices().Consulta().cStat());
    } catch (const std::exception &e) {
        mensagem = QString::fromUtf8(e.what());
    }
    if (ok)
        textoDoRetorno(c, codigoRet, mensagem);
    c.NotasFiscais().Clear();
    return ok;
}

} // namespace fiscal
