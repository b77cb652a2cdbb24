/*
 * Supplies the steps that the NF-e services share around a call, and the holder that owns one
 * object per service. Before a call the frame saves the SSL type and SOAP header, publishes the
 * status and looks up the address; FinalizarServico puts the saved values back, so the two must
 * stay paired. Helpers cut the payload out of a reply, join a document with its protocol and save
 * it. In the holder, Envia chains sending and receipt polling, while Inutiliza fills and runs the
 * voiding service. Both turn a false result of a service into an exception carrying that service's
 * message.
 */
#include "nfe_services/DAZuNFeWebServices.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "nfe_model/dznProcNFe.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeConsulta.h"
#include "nfe_services/DAZuNFeInutilizacao.h"
#include "nfe_services/DAZuNFeEnvEvento.h"
#include "nfe_services/DAZuNFeAdministrarCSC.h"
#include "nfe_services/DAZuNFeConsultaCadastro.h"
#include "nfe_services/DAZuNFeEnvioWebService.h"
#include "nfe_services/DAZuNFeDistribuicaoDFe.h"
#include "nfe_services/DAZuNFeRecepcao.h"
#include "nfe_services/DAZuNFeStatusServico.h"
#include "nfe_services/dznServicosComum.h"
#include "platform/Validador.h"

#include <QFile>
#include <QRegularExpression>

namespace nfe {

// ---------------------------------------------------------------- frame

TNFeWebService::TNFeWebService(TDAZuNFe &AOwner) : dfe::TDFeWebService(AOwner), FPDAZuNFe(AOwner)
{
    // Points into the owner's configuration without owning it, and derived constructors that call
    // Clear already rely on it.
    FPConfiguracoesNFe = &AOwner.Configuracoes();
    FPLayout = TLayOut::LayNfeStatusServico;
}

void TNFeWebService::Clear()
{
    dfe::TDFeWebService::Clear();
    FPStatus = TStatusDAZuNFe::stIdle;
    // The SSL settings belong to the component, so this applies to whichever service runs next,
    // not just to this one.
    FPDFeOwner.SSL().UseCertificateHTTP = true;
}

TdznModeloDF TNFeWebService::ModeloDFe(const QString &Chave) const
{
    const QString chave = Chave.trimmed();
    if (!chave.isEmpty()) {
        bool ok = false;
        const TdznModeloDF m = StrToModeloDF(ok, dfe::ExtrairModeloChaveAcesso(chave));
        if (ok)
            return m;
    }
    return FPConfiguracoesNFe->Geral().ModeloDF();
}

QByteArray TNFeWebService::SepararDados(const QByteArray &AString, const QStringList &nomes)
{
    for (const QString &nome : nomes) {
        // Group 1 captures the prefix with its colon, so that the closing tag can be built to
        // match: an opening <env:nfeResultMsg xmlns="x"> is paired with </env:nfeResultMsg>. The
        // name must be followed by a space or by the closing bracket, so a longer name that merely
        // starts the same does not match.
        const QRegularExpression abre(QStringLiteral("<([\\w.-]+:)?%1(\\s[^>]*)?>").arg(QRegularExpression::escape(nome)));
        const QRegularExpressionMatch m = abre.match(QString::fromLatin1(AString));
        if (!m.hasMatch())
            continue;
        // Latin-1 keeps byte offsets equal to character offsets.
        const qsizetype ini = m.capturedEnd(0);
        const QByteArray fecha = "</" + m.captured(1).toLatin1() + nome.toLatin1() + '>';
        // Takes the first matching closing tag after the opening one. If there is none, as in a
        // truncated reply, the next name is tried, and an empty result means that no name gave a
        // complete element.
        const qsizetype fim = AString.indexOf(fecha, ini);
        if (fim < 0)
            continue;
        return AString.mid(ini, fim - ini).trimmed();
    }
    return {};
}

QString TNFeWebService::MontarProcNFe(const QString &xmlNFe, const QString &xmlProt, const QString &versao) const
{
    TProcNFe proc;
    QString nfe = xmlNFe;
    // The document is about to be nested inside another one, and XML allows a declaration only at
    // the very start; skipping two characters past the found position drops the "?>" as well.
    if (nfe.startsWith(QLatin1String("<?xml"))) {
        const int f = nfe.indexOf(QLatin1String("?>"));
        nfe = nfe.mid(f + 2);
    }
    proc.XML_NFe = nfe;
    proc.XML_prot = xmlProt;
    proc.Versao = versao;
    AjustarOpcoes(proc.Gerador.Opcoes);
    proc.GerarXML();
    return proc.Gerador.ArquivoFormatoXML;
}

void TNFeWebService::GravarNotaAutorizada(NotaFiscal &nota)
{
    const TArquivosConfNFe &arq = FPConfiguracoesNFe->Arquivos();
    // A denied document is processed too: the authority keeps it under its protocol, and so does the issuer.
    if (!arq.Salvar || (arq.SalvarApenasNFeProcessadas && !nota.Processada() && !nota.Denegada()))
        return;
    QString gravado;
    // Only a file that already exists is overwritten under its own name; a name without a file on
    // disk goes straight to the computed one.
    if (!nota.NomeArq().isEmpty() && QFile::exists(nota.NomeArq())) {
        FPDFeOwner.Gravar(nota.NomeArq(), nota.XMLOriginal().toUtf8());
        gravado = nota.NomeArq();
    }
    // The second save is skipped when the file just written already has the computed name. A
    // document loaded from a.xml whose computed name is b.xml ends up in both files.
    if (gravado.isEmpty() || gravado != nota.CalcularNomeArquivoCompleto())
        nota.GravarXML();
}

bool TNFeWebService::Versao400() const
{
    return FPConfiguracoesNFe->Geral().VersaoDF() == TdznVersaoDF::ve400;
}

void TNFeWebService::InicializarServico()
{
    dfe::TDFeWebService::InicializarServico();
    // Both values are saved before anything changes them, because FinalizarServico restores
    // exactly these copies; clearing the header first would lose it for good.
    FOldSSLType = FPDFeOwner.SSL().SSLType;
    FOldHeaderElement = FPHeaderElement;
    if (Versao400())
        FPHeaderElement.clear();
    FPDAZuNFe.SetStatus(FPStatus);
}

void TNFeWebService::DefinirURL()
{
    // The service object is reused, so values of the previous call are wiped before the lookup.
    // Names left empty by the table are then recognisable as empty, which is what lets a service
    // fill in its own defaults.
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    double versao = 0;
    FPDAZuNFe.LerServicoDeParams(FPLayout, versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = VersaoComDuasCasas(versao);
}

// Contingency takes precedence over the state: code 35 gives "SP" in normal emission, but "SVC-AN"
// under teSVCAN.
QString TNFeWebService::SecaoDoEstado(int cUF) const
{
    switch (FPConfiguracoesNFe->Geral().FormaEmissao) {
    case dfe::TdznTipoEmissao::teSVCAN: return QStringLiteral("SVC-AN");
    case dfe::TdznTipoEmissao::teSVCRS: return QStringLiteral("SVC-RS");
    default: return dfe::CUFtoUF(cUF);
    }
}

void TNFeWebService::LerServico(TdznModeloDF modelo, const QString &secao, dfe::TdznTipoAmbiente tpAmb, double versao)
{
    // Unlike DefinirURL, this does not empty the address, namespace and action before the lookup;
    // a caller that needs them blank has to do so itself.
    FPDFeOwner.LerServicoDeParams(ModeloDFToPrefixo(modelo), secao, tpAmb, LayOutToServico(FPLayout), versao, FPURL,
                                  FPServico, FPSoapAction);
    FPVersaoServico = VersaoComDuasCasas(versao);
}

QString TNFeWebService::GerarVersaoDadosSoap()
{
    // Normally the address lookup has already set the version; otherwise it is looked up by layout
    // and kept for the rest of the call.
    if (FPVersaoServico.isEmpty())
        FPVersaoServico = FPDAZuNFe.LerVersaoDeParams(FPLayout);
    return QStringLiteral("<versaoDados>") + FPVersaoServico + QStringLiteral("</versaoDados>");
}

void TNFeWebService::FinalizarServico()
{
    FPDFeOwner.SSL().SSLType = FOldSSLType;
    FPHeaderElement = FOldHeaderElement;
    FPDAZuNFe.SetStatus(TStatusDAZuNFe::stIdle);
}

// With no heading, the exception's message becomes the whole text and the exception itself is not
// passed on; in the other cases both go through unchanged.
void TNFeWebService::GerarException(const QString &msg, const std::exception *e)
{
    if (msg.isEmpty() && e)
        FPDFeOwner.GerarException(dfe::MensagemDaExcecao(*e));
    else
        FPDFeOwner.GerarException(msg, e);
}

// ---------------------------------------------------------------- holder

TWebServices::TWebServices(TDAZuNFe &AOwner) : FDAZuNFe(AOwner)
{
    // The services receive the owner's configuration, document set and event set during
    // construction, so the owner must have built those before it creates this holder.
    FStatusServico = std::make_unique<TNFeStatusServico>(AOwner);
    FEnviar = std::make_unique<TNFeRecepcao>(AOwner, AOwner.NotasFiscais());
    FRetorno = std::make_unique<TNFeRetRecepcao>(AOwner, AOwner.NotasFiscais());
    FRecibo = std::make_unique<TNFeRecibo>(AOwner, AOwner.NotasFiscais());
    FConsulta = std::make_unique<TNFeConsulta>(AOwner, AOwner.NotasFiscais());
    FInutilizacao = std::make_unique<TNFeInutilizacao>(AOwner);
    FEnvEvento = std::make_unique<TNFeEnvEvento>(AOwner, AOwner.EventoNFe());
    FConsultaCadastro = std::make_unique<TNFeConsultaCadastro>(AOwner);
    FAdministrarCSCNFCe = std::make_unique<TAdministrarCSCNFCe>(AOwner);
    FDistribuicaoDFe = std::make_unique<TDistribuicaoDFe>(AOwner);
    FEnvioWebService = std::make_unique<TNFeEnvioWebService>(AOwner);
}

// Defined here because the header only forward-declares the services, and unique_ptr needs the
// complete types to delete them. The resets destroy them in order of creation, the reverse of what
// the members would do by themselves.
TWebServices::~TWebServices()
{
    FStatusServico.reset();
    FEnviar.reset();
    FRetorno.reset();
    FRecibo.reset();
    FConsulta.reset();
    FInutilizacao.reset();
    FEnvEvento.reset();
    FConsultaCadastro.reset();
    FAdministrarCSCNFCe.reset();
    FDistribuicaoDFe.reset();
    FEnvioWebService.reset();
}

bool TWebServices::Envia(qint64 ALote, bool ASincrono, bool AZipado)
{
    return Envia(QString::number(ALote), ASincrono, AZipado);
}

bool TWebServices::Envia(const QString &ALote, bool ASincrono, bool AZipado)
{
    // Both services are kept between calls, so they are cleared before the new batch data is set;
    // the other way round, clearing could wipe what was just assigned.
    FEnviar->Clear();
    FRetorno->Clear();
    FEnviar->SetLote(ALote);
    FEnviar->Sincrono = ASincrono;
    FEnviar->Zipado = AZipado;

    if (!FEnviar->Executar())
        FDAZuNFe.GerarException(FEnviar->Msg());

    // A send answered synchronously (an NFC-e always is) carries its protocol: nothing to poll.
    if ((ASincrono || FEnviar->Sincrono) && (FEnviar->Recibo().isEmpty() || FEnviar->cStat() != 103))
        return true;

    // Reached by an asynchronous send, or by a synchronous one that was answered with status 103
    // and a receipt after all. A synchronous answer of 104 has returned above, and so has one
    // without a receipt.
    FRetorno->SetRecibo(FEnviar->Recibo());
    if (!FRetorno->Executar())
        FDAZuNFe.GerarException(FRetorno->Msg());
    return true;
}

void TWebServices::Inutiliza(const QString &ACNPJ, const QString &AJustificativa, int Ano, int Modelo, int Serie,
                             int NumeroInicial, int NumeroFinal)
{
    // The number is normalised and checked before the service is touched, so a rejected one leaves
    // the values of the previous voiding in place.
    const QString cnpj = platform::soAlfanumericos(ACNPJ).toUpper();
    if (!dfe::ValidarCNPJouCPF(cnpj))
        throw EDAZuNFeException(QStringLiteral("CNPJ: ") + cnpj + QStringLiteral(", inválido."));

    // This instance is reused without a Clear here, so all of its inputs are assigned on each
    // call; a newly added input needs its assignment here too, or it would keep the last value.
    TNFeInutilizacao &inu = *FInutilizacao;
    inu.CNPJ = cnpj;
    inu.Modelo = Modelo;
    inu.Serie = Serie;
    inu.Ano = Ano;
    inu.NumeroInicial = NumeroInicial;
    inu.NumeroFinal = NumeroFinal;
    inu.SetJustificativa(AJustificativa);

    if (!inu.Executar())
        FDAZuNFe.GerarException(inu.Msg());
}

} // namespace nfe
