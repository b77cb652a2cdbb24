/*
 * Asks the national environment for documents by NSU or access key, then names, lists and stores
 * what comes back. The request steps build the message from the public inputs, and TratarResposta
 * decodes the reply into FretDistDFeInt. From there tratarDocumentos takes a file name from
 * nomeDoDocumento and a folder from GerarPathDistribuicao for the documents. Names and folders are
 * built from reply data, so both are checked before a file is written.
 */
#include "nfe_services/DAZuNFeDistribuicaoDFe.h"

#include "core/AppContext.h"
#include "dfe_base/dznAuxiliar.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/dznDistDFeInt.h"
#include "nfe_services/dznServicosComum.h"
#include "platform/DAZuUtil.h"

#include <QDir>
#include <QFileInfo>

namespace nfe {

using dfe::TSchemaDFe;

namespace {

// Accepts only ASCII 0 to 9 at the exact length, whereas QChar::isDigit would also take digits of
// other scripts. Text that passes can hold no slash or dot, which is what lets nomeDoDocumento use
// it in a file name.
bool soDigitos(const QString &s, int tamanho)
{
    if (s.size() != tamanho)
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Whether the path, once resolved, lies inside the folder.
bool dentroDe(const QString &caminho, const QString &raiz)
{
    // Both paths become absolute and lose their ".." parts as text. Symbolic links are not
    // followed, and neither path has to exist.
    const QString c = QDir::cleanPath(QFileInfo(caminho).absoluteFilePath());
    QString r = QDir::cleanPath(QFileInfo(raiz).absoluteFilePath());
    // The closing slash keeps a sibling folder out: with root /dfe/down, the path
    // /dfe/download/a.xml would otherwise pass as a prefix match.
    if (!r.endsWith(QLatin1Char('/')))
        r += QLatin1Char('/');
    return c.startsWith(r);
}

} // namespace

TDistribuicaoDFe::TDistribuicaoDFe(TDAZuNFe &AOwner) : TNFeWebService(AOwner)
{
    // Creates FretDistDFeInt, which retDistDFeInt() and GerarMsgLog dereference without a null
    // check.
    Clear();
}

TDistribuicaoDFe::~TDistribuicaoDFe() = default;

void TDistribuicaoDFe::Clear()
{
    // The base is reset first, so the values set below are the ones that stay.
    TNFeWebService::Clear();
    FPStatus = TStatusDAZuNFe::stDistDFeInt;
    FPLayout = TLayOut::LayDistDFeInt;
    FPArqEnv = QStringLiteral("con-dist-dfe");
    FPArqResp = QStringLiteral("dist-dfe");
    FPBodyElement = QStringLiteral("nfeDistDFeInteresse");
    FPHeaderElement.clear();
    // Replaces the reply object, so references obtained earlier through retDistDFeInt() are no
    // longer valid.
    FretDistDFeInt = std::make_unique<TRetDistDFeInt>(QStringLiteral("NFe"));
    FlistaArqs.clear();
    FNomeArq.clear();
}

void TDistribuicaoDFe::DefinirURL()
{
    // Emptied before the lookup so that the version and address of an earlier call cannot linger.
    FPVersaoServico.clear();
    FPURL.clear();
    // The section is fixed to AN whatever state the author belongs to. The model comes from chNFe,
    // which may be empty when the query goes by NSU.
    LerServico(ModeloDFe(chNFe), QStringLiteral("AN"), FPConfiguracoesNFe->WebServices().Ambiente,
               VersaoDFToDbl(FPConfiguracoesNFe->Geral().VersaoDF()));
}

void TDistribuicaoDFe::DefinirServicoEAction()
{
    FPServico = GetUrlWsd() + QStringLiteral("NFeDistribuicaoDFe");
    FPSoapAction = FPServico + QStringLiteral("/nfeDistDFeInteresse");
}

void TDistribuicaoDFe::DefinirDadosMsg()
{
    // Both NSU values and the key are handed over together; this method does not choose between
    // them. The version comes from FPVersaoServico, so DefinirURL has to run first.
    TDistDFeInt dist(FPVersaoServico, NFeNameSpaceAtributo, QStringLiteral("nfeDadosMsg"), QStringLiteral("consChNFe"),
                     QStringLiteral("chNFe"), true);
    dist.tpAmb = FPConfiguracoesNFe->WebServices().Ambiente;
    dist.cUFAutor = cUFAutor;
    dist.CNPJCPF = CNPJCPF;
    dist.ultNSU = ultNSU.trimmed();
    dist.NSU = NSU.trimmed();
    dist.Chave = chNFe.trimmed();
    AjustarOpcoes(dist.Gerador.Opcoes);
    // A request with a wrong number or key is not sent: an NSU that the authority reads as
    // another one would skip or repeat documents.
    if (!dist.GerarXML())
        throw EDAZuNFeException(dist.Gerador.ListaDeAlertas.join(QStringLiteral("\r\n")));
    FPDadosMsg = dist.Gerador.ArquivoFormatoXML.toUtf8();
}

QString TDistribuicaoDFe::GerarPathDistribuicao(const TdocZipCollectionItem &AItem)
{
    TArquivosConfNFe &arq = FPConfiguracoesNFe->Arquivos();
    QDateTime data;
    // With EmissaoPathNFe the folder follows the document's own date: emission first, then the
    // event date of the summary, then that of the full event. If none is valid, an invalid date is
    // passed on. Without the option the current time is used.
    if (arq.EmissaoPathNFe) {
        data = AItem.resDFe.dhEmi;
        if (!data.isValid())
            data = AItem.resEvento.dhEvento;
        if (!data.isValid())
            data = AItem.procEvento.dhEvento;
    } else {
        data = core::agora();
    }
    switch (AItem.schema) {
    case TSchemaDFe::schresNFe:
    case TSchemaDFe::schprocNFe:
        return arq.GetPathDownload(AItem.resDFe.xNome, AItem.resDFe.CNPJCPF, AItem.resDFe.IE, data);
    case TSchemaDFe::schresEvento:
        // The folder takes the CNPJ or CPF from the event itself, but the name and state
        // registration from resDFe.
        return arq.GetPathDownloadEvento(AItem.resEvento.tpEvento, AItem.resDFe.xNome, AItem.resEvento.CNPJCPF,
                                         AItem.resDFe.IE, data);
    case TSchemaDFe::schprocEventoNFe:
        return arq.GetPathDownloadEvento(AItem.procEvento.tpEvento, AItem.resDFe.xNome, AItem.procEvento.CNPJ,
                                         AItem.resDFe.IE, data);
    default: return {};
    }
}

QString TDistribuicaoDFe::nomeDoDocumento(const TdocZipCollectionItem &item)
{
    switch (item.schema) {
    case TSchemaDFe::schresNFe:
        return soDigitos(item.resDFe.chDFe, 44) ? item.resDFe.chDFe + QStringLiteral("-resNFe.xml") : QString();
    case TSchemaDFe::schprocNFe:
        return soDigitos(item.resDFe.chDFe, 44) ? item.resDFe.chDFe + QStringLiteral("-nfe.xml") : QString();
    case TSchemaDFe::schresEvento: {
        // The identifier joins type, key and a sequence padded to two digits, so sequence 3
        // becomes "03". With a 44-digit key, a total of 52 leaves six digits for the type. A
        // sequence of 100 would make it 53, and the document gets no name.
        const QString id = dfe::TpEventoToStr(item.resEvento.tpEvento) + item.resEvento.chDFe +
                           QStringLiteral("%1").arg(int(item.resEvento.nSeqEvento), 2, 10, QLatin1Char('0'));
        return soDigitos(item.resEvento.chDFe, 44) && soDigitos(id, 52) ? id + QStringLiteral("-resEventoNFe.xml")
                                                                          : QString();
    }
    case TSchemaDFe::schprocEventoNFe: {
        // A full event already carries its identifier: "ID" plus 52 digits. The prefix is checked,
        // then left out of the file name.
        const QString &id = item.procEvento.Id;
        return id.startsWith(QLatin1String("ID")) && soDigitos(id.mid(2), 52)
                   ? id.mid(2) + QStringLiteral("-procEventoNFe.xml")
                   : QString();
    }
    default: return {};
    }
}

void TDistribuicaoDFe::tratarDocumentos()
{
    TArquivosConfNFe &arq = FPConfiguracoesNFe->Arquivos();
    for (TdocZipCollectionItem &item : FretDistDFeInt->docZip) {
        // Cleared first, so an item skipped below does not keep a stale path.
        item.NomeArq.clear();
        if (item.XML.isEmpty())
            continue;
        const QString nome = nomeDoDocumento(item);
        // Only these four kinds must have a name, so an empty name is logged as an error for them
        // and not for other kinds.
        const bool esperado = item.schema == TSchemaDFe::schresNFe || item.schema == TSchemaDFe::schprocNFe ||
                              item.schema == TSchemaDFe::schresEvento || item.schema == TSchemaDFe::schprocEventoNFe;
        if (nome.isEmpty() && esperado) {
            FazerLog(QStringLiteral("Documento NSU %1 ignorado: chave ou identificador inválido").arg(item.NSU), false);
            continue;
        }
        const QString pasta = GerarPathDistribuicao(item);
        const QString caminho = pasta + QLatin1Char('/') + nome;
        if (!nome.isEmpty()) {
            // The folder may contain the issuer's name as received, so the finished path is
            // tested, not just the file name.
            if (!dentroDe(caminho, arq.DownloadDFe.PathDownload)) {
                FazerLog(QStringLiteral("Documento NSU %1 ignorado: pasta fora da pasta de download").arg(item.NSU),
                         false);
                continue;
            }
            // Listed before the save options are looked at, so the list can hold paths of
            // documents that were not written. Only Clear empties it, so a Clear has to come
            // between two replies.
            FlistaArqs << caminho;
        }
        item.NomeArq = caminho;
        FNomeArq = caminho;
        if (!arq.Salvar || nome.isEmpty())
            continue;
        const bool evento =
            item.schema == TSchemaDFe::schresEvento || item.schema == TSchemaDFe::schprocEventoNFe;
        // Event documents need SalvarEvento as well as Salvar; the others need only Salvar.
        if (!evento || arq.SalvarEvento)
            FPDFeOwner.Gravar(nome, item.XML.toUtf8(), pasta, true);
    }
}

bool TDistribuicaoDFe::TratarResposta()
{
    FPRetWS = SepararDados(FPRetornoWS, {QStringLiteral("nfeDistDFeInteresseResult"), QStringLiteral("nfeResultMsg")});
    VerificarSemResposta();
    QString texto = QString::fromUtf8(FPRetWS);
    // Some authorities send the reply escaped inside the result element.
    if (texto.startsWith(QLatin1String("&lt;")))
        texto = dfe::ReverterFiltroTextoXML(texto);
    // A new reader for each reply keeps documents of the previous one out of docZip.
    FretDistDFeInt = std::make_unique<TRetDistDFeInt>(QStringLiteral("NFe"));
    FretDistDFeInt->Leitor.Arquivo = texto;
    try {
        ExigirLeitura(FretDistDFeInt->LerXml(), *FretDistDFeInt);
    } catch (...) {
        // The documents decoded before the bad one are still named and kept.
        tratarDocumentos();
        // Rethrown after the readable documents are stored, so the caller still learns that the
        // reply was not read to its end.
        throw;
    }
    tratarDocumentos();
    FPMsg = FretDistDFeInt->xMotivo;
    // Only these two codes count as success. Documents have been handled by then, whatever the
    // result.
    return FretDistDFeInt->cStat == 137 || FretDistDFeInt->cStat == 138;
}

QString TDistribuicaoDFe::GerarMsgLog()
{
    const TRetDistDFeInt &r = *FretDistDFeInt;
    // The multi-argument arg replaces all markers in one pass, so a "%1" inside xMotivo is left as
    // text.
    return QStringLiteral("Versão Layout: %1 \r\nAmbiente: %2 \r\nVersão Aplicativo: %3 \r\nStatus Código: %4 \r\n"
                          "Status Descrição: %5 \r\nResposta: %6 \r\nÚltimo NSU: %7 \r\nMáximo NSU: %8 \r\n")
        .arg(r.versao, dfe::TpAmbToStr(r.tpAmb), r.verAplic, QString::number(r.cStat), r.xMotivo,
             r.dhResp.isValid() ? platform::FormatDateTimeBr(r.dhResp) : QString(), r.ultNSU, r.maxNSU);
}

QString TDistribuicaoDFe::GerarMsgErro(const std::exception &)
{
    // The exception is ignored; every failure gives this same text.
    return QStringLiteral("WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.");
}

} // namespace nfe
