/*
 * Runs the operations on an NFC-e already issued: sending a contingency document, querying,
 * cancelling and printing it, and voiding a number range. lerDocumentoVenda reads the sale's key
 * and issue moment, arquivoDocumento turns them into a file path, and the operation classes load
 * that file into the component they hold. Results come back through codigoRet and mensagem, except
 * for the voiding, which needs no file. The component's document list is emptied before a load
 * because the code then works on entry 0.
 */
#include "fiscal/OperacoesNFCe.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/DmPrincipal.h"
#include "core/uFuncoes.h"
#include "fiscal_print/TDAZuDFeDANFeReport.h"
#include "fiscal/AutorizarNFCe.h"
#include "nfe_model/dznNFeW.h"
#include "nfe_services/DAZuNFeConsulta.h"
#include "nfe_services/DAZuNFeEnvEvento.h"
#include "nfe_services/dznEnvEventoNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeRecepcao.h"
#include "nfe_services/DAZuNFeWebServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <stdexcept>

namespace fiscal {

namespace {

// Starting text of a request; it stays when the request answers false without leaving a reason of
// its own.
const QString kErroDesconhecido = QStringLiteral("Erro desconhecido (Erro na função)");

// Translates the component's state into the application's own enum. A state without a case here is
// shown as Outro, so one added to the component needs its line to be told apart.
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
    // The sale is looked up by number and company together, so a number that exists only under
    // another company also ends here.
    if (r.isEmpty())
        throw std::runtime_error(QStringLiteral("Venda %1 não encontrada.").arg(id_venda).toStdString());
    DocumentoVendaNFCe d;
    d.DataHoraEmissao = r.field(0, QStringLiteral("DataHoraEmissao")).asDateTime();
    // The key becomes part of a file name in arquivoDocumento, where padding blanks would make the
    // file unfindable.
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
    // The month folder comes from the sale's stored issue moment: with folder "/xml" and a sale
    // issued on 5 March 2024 the path is "/xml/202403/", the key, then "-nfe.xml". Changing that
    // stored moment to another month makes the lookup miss the file.
    return p + doc.DataHoraEmissao.toString(QStringLiteral("yyyyMM")) + QLatin1Char('/') + doc.ChaveAut +
           QStringLiteral("-nfe.xml");
}

QString textoArquivoNaoEncontrado(const QString &caminho)
{
    return QStringLiteral("Arquivo XML não encontrado! Caminho: ") + caminho;
}

void ligaStatusJanela(nfe::TDAZuNFe &c, bool emissaoNFCe)
{
    // The component may report from a worker thread: the window is reached through the event loop.
    c.OnStatusChange = [emissaoNFCe](dfe::TDAZuDFe &sender) {
        // The state is read now, in the reporting thread, and captured by value; read later in the
        // event loop, it could already be a newer one.
        const core::StatusNFe st = statusDoComponente(static_cast<nfe::TDAZuNFe &>(sender).Status());
        auto mostra = [st, emissaoNFCe] {
            // Tested when the call runs, not when it is queued, because the data module may be
            // gone by then.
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

namespace {

// Loads the signed document of a file and runs the request on it; true when the authority holds it authorised
// (100, or 150 authorised late), with the receipt texts then. The document list is emptied in every case.
bool pedidoDoArquivo(TNFCe &c, const QString &caminho, bool validar, int &codigoRet, QString &mensagem,
                     const std::function<bool()> &pedido)
{
    // These failure values hold until the request succeeds, so a missing file, a failed validation
    // or a refusal all leave codigoRet at -1.
    mensagem = kErroDesconhecido;
    codigoRet = -1;
    c.NotasFiscais().Clear();
    if (!QFile::exists(caminho)) {
        mensagem = textoArquivoNaoEncontrado(caminho);
        return false;
    }
    bool ok = false;
    try {
        c.NotasFiscais().LoadFromFile(caminho);
        // A validation error throws, so pedido is not reached and nothing is sent.
        if (validar)
            c.NotasFiscais().Validar();
        ok = pedido();
    } catch (const std::exception &e) {
        mensagem = QString::fromUtf8(e.what());
    }
    // The receipt texts are taken from the component, so this must come before the list is
    // cleared.
    if (ok)
        textoDoRetorno(c, codigoRet, mensagem);
    c.NotasFiscais().Clear();
    return ok;
}

} // namespace

TransmitirContingenciaNFCe::TransmitirContingenciaNFCe()
{
    ligaStatusJanela(FDAZuNFe, false);
}

// Sends first and queries afterwards if the send was not confirmed. False is returned only when
// neither step shows the document authorised, and mensagem then tells why the send failed.
bool TransmitirContingenciaNFCe::transmitir(const QString &caminho, int &codigoRet, QString &mensagem)
{
    TNFCe &c = FDAZuNFe;
    return pedidoDoArquivo(c, caminho, Validar, codigoRet, mensagem, [&] {
        // The signed document goes as stored: no new signature.
        try {
            executaForaDaJanela([&] { c.WebServices().Envia(QStringLiteral("1"), true, false); });
            // Judged by the status on the document's own protocol, for example 100, not by the
            // status of the batch.
            if (nfe::TDAZuNFe::CstatConfirmada(c.NotasFiscais()[0].NFe().procNFe.cStat))
                return true;
            mensagem = c.WebServices().Enviar().xMotivo();
        } catch (const std::exception &e) {
            mensagem = QString::fromUtf8(e.what());
        }
        // An earlier send may have reached the authority (its answer lost): a document it already holds
        // authorised is sent, not refused as a duplicate.
        try {
            // A failure of this query is swallowed on purpose: the reason kept from the send says
            // more to the user than the failed lookup.
            executaForaDaJanela([&] { c.Consultar(); });
            if (nfe::TDAZuNFe::CstatConfirmada(c.WebServices().Consulta().cStat()))
                return true;
        } catch (const std::exception &) {
        }
        return false;
    });
}

ConsultarNFCe::ConsultarNFCe()
{
    ligaStatusJanela(FDAZuNFe, false);
}

bool ConsultarNFCe::Consultar(const QString &caminho, int &codigoRet, QString &mensagem)
{
    TNFCe &c = FDAZuNFe;
    return pedidoDoArquivo(c, caminho, Validar, codigoRet, mensagem, [&] {
        // An exception here is caught by pedidoDoArquivo and becomes mensagem.
        executaForaDaJanela([&] { c.Consultar(); });
        return nfe::TDAZuNFe::CstatConfirmada(c.WebServices().Consulta().cStat());
    });
}

CancelarNFCe::CancelarNFCe()
{
    ligaStatusJanela(FDAZuNFe, false);
}

// Unlike the requests run through pedidoDoArquivo, errors while loading or sending are not caught
// here and reach the caller. Once the event is registered the answer is true, whatever becomes of
// the printing and the filing.
bool CancelarNFCe::transmitir(const QString &caminho, const QString &justificativa, int &codigoRet, QString &mensagem,
                              QString &protocolo, const std::function<void(const QString &)> &registrar)
{
    TNFCe &c = FDAZuNFe;
    c.NotasFiscais().Clear();
    if (!QFile::exists(caminho)) {
        mensagem = textoArquivoNaoEncontrado(caminho);
        codigoRet = -1;
        return false;
    }
    c.NotasFiscais().LoadFromFile(caminho);
    const QString chave = c.NotasFiscais()[0].NumID();
    // An event left from an earlier call would otherwise be sent again and would be the entry 0
    // read after the send.
    c.EventoNFe().Evento().Clear();
    c.EventoNFe().idLote = 1;
    nfe::TInfEvento &ev = c.EventoNFe().Evento().New().InfEvento;
    // The first two digits of an access key are the issuer's state code, such as 35 for São Paulo.
    // They choose the local time of the event here and the receiving body below.
    ev.dhEvento = nfe::MomentoNaUF(core::agora(), chave.left(2).toInt());
    ev.tpEvento = nfe::TdznTpEvento::teCancelamento;
    ev.chNFe = chave;
    ev.SetcOrgao(chave.left(2).toInt());
    ev.detEvento.xJust = justificativa;
    c.WebServices().EnvEvento().Clear();
    executaForaDaJanela([&] { c.EnviarEvento(1); });

    const nfe::TRetInfEvento &ret = c.EventoNFe().Evento()[0].RetInfEvento;
    codigoRet = ret.cStat;
    mensagem = ret.xMotivo;
    // 155: registered out of time, cancelled all the same.
    if (ret.cStat != 135 && ret.cStat != 155)
        return false;
    protocolo = ret.nProt;
    // Recorded before printing and moving files, so a problem there cannot cost the sale its
    // cancellation protocol. If registrar throws, those later steps are skipped.
    if (registrar)
        registrar(protocolo);
    // The authority has already registered the cancellation, so a printing error must not turn it
    // into a failure.
    try {
        c.ImprimirEvento();
    } catch (...) {
    }
    const QString origem = ret.NomeArquivo;
    if (!origem.isEmpty() && QFile::exists(origem)) {
        // The month folder follows the registration moment, with the current time standing in when
        // the answer carries none.
        const QDateTime registro = ret.dhRegEvento.isValid() ? ret.dhRegEvento : core::agora();
        const QString pasta = c.path_cancelamento + QLatin1Char('/') + registro.toString(QStringLiteral("yyyyMM"));
        core::criarDiretorio(pasta);
        const QString destino = pasta + QLatin1Char('/') + QFileInfo(origem).fileName();
        // With equal paths the remove below would delete the only copy of the event.
        if (origem != destino) {
            // QFile::copy does not overwrite, so an older file of that name has to go first. The
            // source is removed only once the copy has succeeded.
            QFile::remove(destino);
            if (QFile::copy(origem, destino))
                QFile::remove(origem);
        }
    }
    return true;
}

ImprimirNFCe::ImprimirNFCe()
{
    if (FDAZuNFe.renderizador())
        FDAZuNFe.renderizador()->MostraPreview = true;
}

// codigoRet stays -1 on all early returns and becomes 1 only at the end.
bool ImprimirNFCe::Imprimir(const QString &caminho, int &codigoRet, QString &mensagem, bool imprimir_pdf,
                            const QString &caminho_pdf)
{
    TNFCe &c = FDAZuNFe;
    c.NotasFiscais().Clear();
    codigoRet = -1;
    if (!QFile::exists(caminho)) {
        mensagem = textoArquivoNaoEncontrado(caminho);
        return false;
    }
    try {
        c.NotasFiscais().LoadFromFile(caminho);
    } catch (const std::exception &) {
        mensagem = QStringLiteral("Erro ao abrir o arquivo XML! Caminho: ") + caminho;
        return false;
    }
    // Null when the terminal has no NFC-e printing configured; checked before the renderer is used
    // for either output.
    fiscal_print::TDAZuDFeDANFeReport *r = c.renderizador();
    if (!r) {
        mensagem = QStringLiteral("Nenhuma impressão da NFC-e está configurada para o caixa (modo de impressão %1): "
                                  "escolha a impressão do caixa nas configurações do terminal.")
                       .arg(c.modoImpressao);
        return false;
    }
    try {
        nfe::NotaFiscal &nota = c.NotasFiscais()[0];
        if (imprimir_pdf) {
            const QFileInfo destino(caminho_pdf);
            // The renderer is given only a folder and names the file itself, so the result is
            // renamed to caminho_pdf afterwards.
            r->SetPathPDF(destino.absolutePath());
            r->MostraPreview = false;
            nota.ImprimirPDF();
            // When the renderer reports no file, the usual name is assumed: for "/tmp/venda.pdf"
            // that is "/tmp/", the document's NumID, then "-nfe.pdf".
            const QString gerado = r->ArquivoPDF().isEmpty()
                                       ? destino.absolutePath() + QLatin1Char('/') + nota.NumID() + QStringLiteral("-nfe.pdf")
                                       : r->ArquivoPDF();
            // Skipped when the PDF already has the requested name, since the remove would delete
            // it. Otherwise an existing target goes first, because QFile::rename does not replace
            // files.
            if (QFileInfo(gerado).absoluteFilePath() != destino.absoluteFilePath()) {
                QFile::remove(destino.absoluteFilePath());
                QFile::rename(gerado, destino.absoluteFilePath());
            }
        } else {
            // Set again because an earlier PDF call on this object leaves the preview off.
            r->MostraPreview = true;
            nota.Imprimir();
        }
    } catch (const std::exception &e) {
        mensagem = QString::fromUtf8(e.what());
        c.NotasFiscais().Clear();
        return false;
    }
    c.NotasFiscais().Clear();
    codigoRet = 1;
    return true;
}

InutilizarNFCe::InutilizarNFCe()
{
    ligaStatusJanela(FDAZuNFe, false);
}

// Works from the CNPJ and the range alone, without loading a document. It returns nothing and
// catches nothing, so the answer has to be read from the component.
void InutilizarNFCe::Inutilizar(const QString &cnpj, const QString &justificativa, int ano, int modelo, int serie,
                                int numero_inicial, int numero_final)
{
    executaForaDaJanela([&] {
        FDAZuNFe.WebServices().Inutiliza(cnpj, justificativa, ano, modelo, serie, numero_inicial, numero_final);
    });
}

} // namespace fiscal
