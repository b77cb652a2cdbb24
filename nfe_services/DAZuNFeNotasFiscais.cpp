/*
 * Takes invoice documents from model to XML text, signature, schema check, file, print and mail,
 * and from text back to model. Inside NotaFiscal the writer and reader work on one shared model
 * object, while FXMLOriginal holds the current text and FXMLAssinado stays empty until a signed
 * text exists. Once it is filled, GerarXML hands back the stored text, so later edits of the model
 * reach the XML only through Assinar, which generates afresh. TNotasFiscais owns the documents and
 * works through them in order; settings, certificate work and printing come from the component it
 * points to, which must outlive it.
 */
#include "nfe_services/DAZuNFeNotasFiscais.h"

#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/DAZuXmlDocument.h"
#include "dfe_base/dznLeitor.h"
#include "nfe_model/dznNFeW.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeDANFeInterface.h"
#include "nfe_services/DAZuNFeQRCode.h"
#include "nfe_services/dznNFeR.h"
#include "platform/Excecao.h"
#include "platform/TextoUtil.h"
#include "platform/Validador.h"

#include <QBuffer>
#include <QFile>
#include <QFileDevice>

#include <memory>

namespace nfe {

namespace {

const QString kDeclaracaoUTF8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
const QString kQuebra = QStringLiteral("\n");

// The text with a UTF-8 declaration (an empty text stays empty).
QString formaUTF8(const QString &texto)
{
    // Only the first 60 characters are examined, which is enough to hold a usual declaration.
    if (texto.isEmpty() || dfe::XmlEhUTF8(texto.left(60).toUtf8()))
        return texto;
    QString corpo = texto;
    if (corpo.startsWith(QLatin1String("<?xml"))) {
        // The text is already decoded, so its old declaration no longer tells the truth and is
        // replaced. With <?xml version="1.0" encoding="ISO-8859-1"?> the "?>" is found at 41 and
        // 43 characters go; without a closing "?>" nothing is removed.
        const int fim = corpo.indexOf(QLatin1String("?>"));
        corpo.remove(0, fim >= 0 ? fim + 2 : 0);
    }
    return kDeclaracaoUTF8 + corpo;
}

// Bytes of a file or stream as text: a byte-order mark is dropped; the declared encoding is used
// (UTF-8 when none is declared, as XML says).
QString textoDeBytes(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Lower-cased so that the encoding name matches in any letter case.
    const QByteArray cabeca = bytes.left(100).toLower();
    const int enc = cabeca.indexOf("encoding");
    const int fimDecl = cabeca.indexOf("?>");
    // The word "encoding" counts only before the end of the declaration, so an element or
    // attribute of that name further on does not switch the decoding. ISO-8859-1 is read as
    // Windows-1252, which has the same printable characters and adds some in the range 0x80 to
    // 0x9F.
    if (enc >= 0 && (fimDecl < 0 || enc < fimDecl) &&
        (cabeca.indexOf("iso-8859-1", enc) > enc || cabeca.indexOf("windows-1252", enc) > enc ||
         cabeca.indexOf("latin1", enc) > enc))
        return platform::deWindows1252(bytes);
    return QString::fromUtf8(bytes);
}

// An empty folder stays empty; adding a slash would turn it into the root folder.
QString pastaComBarra(QString pasta)
{
    if (!pasta.isEmpty() && !pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    return pasta;
}

} // namespace

// ---- NotaFiscal --------------------------------------------------------------------------------

NotaFiscal::NotaFiscal(TNotasFiscais &Collection) : FColecao(Collection)
{
    // The model comes first because the writer and the reader are built on a reference to it.
    FNFe = std::make_unique<TNFe>();
    FNFeW = std::make_unique<TNFeW>(*FNFe);
    FNFeR = std::make_unique<TNFeR>(*FNFe);
    predefinir();
}

// The writer and the reader go before the model they refer to. The destructor is defined here
// because the header only forward-declares their types, and unique_ptr needs the complete type to
// delete them.
NotaFiscal::~NotaFiscal()
{
    FNFeW.reset();
    FNFeR.reset();
    FNFe.reset();
}

TDAZuNFe &NotaFiscal::componente() const
{
    return FColecao.DAZuNFe();
}

TConfiguracoesNFe &NotaFiscal::configuracoes() const
{
    return FColecao.Configuracoes();
}

// Copies the settings as they are at this moment. Changing the configuration later does not alter
// model, version, environment or emission type of a document that already exists.
void NotaFiscal::predefinir()
{
    TNFe &N = *FNFe;
    TConfiguracoesNFe &cfg = configuracoes();
    N.Ide.tpNF = dfe::TdznTipoNFe::tnSaida;
    N.Ide.indPag = TdznIndicadorPagamento::ipVista;
    N.Ide.verProc = QStringLiteral("DAZuNFe");
    N.Emit.EnderEmit.xPais = QStringLiteral("BRASIL");
    N.Emit.EnderEmit.cPais = 1058;
    N.Emit.EnderEmit.nro = QStringLiteral("SEM NUMERO");
    N.Dest.EnderDest.xPais = QStringLiteral("BRASIL");
    N.Dest.EnderDest.cPais = 1058;
    N.Ide.modelo = cfg.Geral().ModeloDFCodigo();
    N.infNFe.Versao = VersaoDFToDbl(cfg.Geral().VersaoDF());
    N.Ide.tpAmb = cfg.WebServices().Ambiente;
    N.Ide.tpEmis = cfg.Geral().FormaEmissao;
    if (IDAZuNFeDANFe *danfe = componente().DANFE())
        N.Ide.tpImp = danfe->TipoDANFE();
}

void NotaFiscal::novoModelo()
{
    // Same object, so the writer, the reader and callers holding NFe() stay bound to it.
    std::destroy_at(FNFe.get());
    std::construct_at(FNFe.get());
    // The rebuilt model has lost the defaults the constructor gave it, so they are applied again
    // before anything is read into it.
    predefinir();
}

void NotaFiscal::SetXMLOriginal(const QString &AValue)
{
    FXMLOriginal = formaUTF8(AValue);
    // Storing an unsigned text thus also ends the signed state, and GerarXML will write from the
    // model again.
    FXMLAssinado = dfe::XmlEstaAssinado(FXMLOriginal) ? FXMLOriginal : QString();
}

// A document loaded with a signature is returned as loaded. Otherwise this signs, with all the
// checks, exceptions and possible saving of Assinar.
QString NotaFiscal::XMLAssinado()
{
    if (FXMLAssinado.isEmpty())
        Assinar();
    return FXMLAssinado;
}

// An ID of "NFe" followed by 44 digits gives those 44 digits; an ID without digits gives an empty
// key, which CalcularNomeArquivo refuses.
QString NotaFiscal::NumID() const
{
    return platform::soNumeros(FNFe->infNFe.ID);
}

int NotaFiscal::cStat() const
{
    return FNFe->procNFe.cStat;
}

QString NotaFiscal::Msg() const
{
    return FNFe->procNFe.xMotivo;
}

// This and the next three tests read the protocol group of the model, so loading another text
// changes their answers.
bool NotaFiscal::Confirmada() const
{
    return TDAZuNFe::CstatConfirmada(cStat());
}

bool NotaFiscal::Processada() const
{
    return TDAZuNFe::CstatProcessado(cStat());
}

bool NotaFiscal::Cancelada() const
{
    return TDAZuNFe::CstatCancelada(cStat());
}

bool NotaFiscal::Denegada() const
{
    return TDAZuNFe::CstatDenegada(cStat());
}

// Runs the writer with the current settings, copied on each call so that a changed option takes
// effect at once. It replaces FAlertas but leaves both stored texts alone; the callers decide what
// to do with the result.
QString NotaFiscal::gerar()
{
    TConfiguracoesNFe &cfg = configuracoes();
    TNFeW &w = *FNFeW;
    w.Gerador.Opcoes.FormatoAlerta = cfg.Geral().FormatoAlerta();
    w.Gerador.Opcoes.RetirarAcentos = cfg.Geral().RetirarAcentos;
    w.Gerador.Opcoes.RetirarEspacos = cfg.Geral().RetirarEspacos;
    w.Gerador.Opcoes.IdentarXML = cfg.Geral().IdentarXML;
    w.Gerador.Opcoes.QuebraLinha = cfg.WebServices().QuebradeLinha;
    w.Opcoes.NormatizarMunicipios = cfg.Arquivos().NormatizarMunicipios;
    w.Opcoes.PathArquivoMunicipios = cfg.Arquivos().PathArquivoMunicipios;
    w.Opcoes.CamposFatObrigatorios = cfg.Geral().CamposFatObrigatorios;
    w.Opcoes.ForcarGerarTagRejeicao938 = cfg.Geral().ForcarGerarTagRejeicao938;
    w.Opcoes.ForcarGerarTagRejeicao906 = cfg.Geral().ForcarGerarTagRejeicao906;
    w.Opcoes.GerarTXTSimultaneamente = false;
    w.IdCSRT = cfg.RespTec().IdCSRT;
    w.CSRT = cfg.RespTec().CSRT;
    w.GerarXml();
    FAlertas = w.Gerador.ListaDeAlertas.join(kQuebra);
    return w.Gerador.ArquivoFormatoXML;
}

QString NotaFiscal::GerarXML()
{
    if (!FXMLAssinado.isEmpty())
        return FXMLOriginal;
    // Writing may change the ID in the model, so the old one is kept for the comparison below.
    const QString idAntes = FNFe->infNFe.ID;
    SetXMLOriginal(gerar());
    // A known file name follows the new key but stays in its folder: "/notas/" plus the old key
    // becomes "/notas/" plus the new one. A name without a slash gets the configured folder.
    if (!FNomeArq.isEmpty() && FNFe->infNFe.ID != idAntes) {
        const int barra = FNomeArq.lastIndexOf(QLatin1Char('/'));
        FNomeArq = CalcularNomeArquivoCompleto(QString(), barra >= 0 ? FNomeArq.left(barra + 1) : QString());
    }
    return FXMLOriginal;
}

void NotaFiscal::Assinar()
{
    TDAZuNFe &c = componente();
    TNFe &N = *FNFe;
    // This check and the one on the CSC come before anything is changed, so an exception from
    // either leaves the previous signature and texts in place.
    if (!c.SSL().AntesDeAssinar)
        c.SSL().ValidarCNPJCertificado(N.Emit.CNPJCPF);
    const bool nfce = N.Ide.modelo == 65;
    if (nfce)
        VerificarCSC(c);

    // A new signature: nothing of an earlier one (or of its QR-code block) is written again.
    N.signature.Clear();
    if (nfce)
        N.infNFeSupl = TinfNFeSupl();
    // From here until the signer returns, the document counts as unsigned. If signing raises,
    // XMLOriginal holds the fresh unsigned text.
    FXMLAssinado.clear();
    SetXMLOriginal(gerar());
    const QByteArray assinado = c.SSL().Assinar(FXMLOriginal.toUtf8(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
    const QString texto = QString::fromUtf8(assinado);
    // Assigned directly and not through SetXMLOriginal, which might rewrite the declaration; the
    // signer's output is kept as it came.
    FXMLOriginal = texto;
    FXMLAssinado = texto;

    // The signature's parts are read back into the model. This has to precede the QR code, which
    // is built from DigestValue.
    dfe::TLeitor leitor;
    leitor.Arquivo = texto;
    leitor.AnalisarXml();
    N.signature.URI = leitor.rAtributo(QStringLiteral("Reference URI="));
    N.signature.DigestValue = leitor.rCampo(dfe::TdznTipoCampo::tcStr, QStringLiteral("DigestValue")).toString();
    N.signature.SignatureValue = leitor.rCampo(dfe::TdznTipoCampo::tcStr, QStringLiteral("SignatureValue")).toString();
    N.signature.X509Certificate = leitor.rCampo(dfe::TdznTipoCampo::tcStr, QStringLiteral("X509Certificate")).toString();

    if (nfce) {
        // A foreign identification takes precedence over CNPJ or CPF. For a consumer without
        // either, the text is empty.
        const QString destinatario = !N.Dest.idEstrangeiro.trimmed().isEmpty() ? N.Dest.idEstrangeiro.trimmed()
                                                                                : platform::soNumeros(N.Dest.CNPJCPF);
        N.infNFeSupl.qrCode = GetURLQRCode(c, N.Ide.cUF, N.Ide.tpAmb, NumID(), destinatario, N.Ide.dEmi,
                                           N.Total.ICMSTot.vNF, N.Total.ICMSTot.vICMS, N.signature.DigestValue,
                                           N.infNFe.Versao);
        // The small tolerance keeps a version of 4.0 from being missed through floating-point
        // rounding.
        if (N.infNFe.Versao >= 4.0 - 1e-9)
            N.infNFeSupl.urlChave = GetURLConsultaNFCe(c, N.Ide.cUF, N.Ide.tpAmb, N.infNFe.Versao);

        // The block lies between the signed infNFe and the signature: it is taken from the
        // writer and placed into the signed text, whose bytes stay as signed.
        const QString escrito = gerar();
        const int ini = escrito.indexOf(QLatin1String("<infNFeSupl>"));
        const int fim = escrito.indexOf(QLatin1String("</infNFeSupl>"));
        const int assinatura = texto.indexOf(QLatin1String("<Signature"));
        // The second test also catches a missing closing tag, because fim is then -1.
        if (ini < 0 || fim < ini || assinatura < 0)
            throw EDAZuNFeException(QStringLiteral("Não foi possível incluir o QR-Code no XML assinado"));
        QString comBloco = texto;
        // 13 is the length of "</infNFeSupl>". With ini 100 and fim 400, 313 characters are
        // copied, which ends the block exactly after its closing tag.
        comBloco.insert(assinatura, escrito.mid(ini, fim + 13 - ini));
        FXMLOriginal = comBloco;
        FXMLAssinado = comBloco;
    }

    TConfiguracoesNFe &cfg = configuracoes();
    // With SalvarApenasNFeProcessadas set, signing alone writes no file. A file name already known
    // is reused; otherwise it is worked out from the key and the settings.
    if (cfg.Arquivos().Salvar && !cfg.Arquivos().SalvarApenasNFeProcessadas)
        c.Gravar(FNomeArq.isEmpty() ? CalcularNomeArquivoCompleto() : FNomeArq, FXMLAssinado.toUtf8());
}

// Cuts the NFe element out of the stored text, preferring the signed one, so that a surrounding
// nfeProc is not checked along with it. The erro argument is written only when no NFe is found.
QString NotaFiscal::textoParaVerificar(QString &erro) const
{
    const QString texto = FXMLAssinado.isEmpty() ? FXMLOriginal : FXMLAssinado;
    const QString nfe = dfe::ObterDFeXML(texto, QStringLiteral("NFe"), componente().GetNameSpaceURI());
    if (nfe.isEmpty())
        erro = QStringLiteral("NFe não encontrada no XML");
    return nfe;
}

void NotaFiscal::Validar()
{
    TDAZuNFe &c = componente();
    const TNFe &N = *FNFe;
    bool ok = false;
    const TdznVersaoDF versao = DblToVersaoDF(ok, N.infNFe.Versao);
    const TdznModeloDF modelo = StrToModeloDF(ok, QString::number(N.Ide.modelo));
    const TLayOut layout = TDAZuNFe::EhAutorizacao(versao, modelo, N.Ide.cUF) ? TLayOut::LayNfeAutorizacao
                                                                              : TLayOut::LayNfeRecepcao;
    QString erro;
    // The stored text is checked, not the model: edits made since the last generation go
    // unnoticed, and a document with no text yet fails with "NFe não encontrada no XML".
    const QString nfe = textoParaVerificar(erro);
    bool valido = false;
    if (!nfe.isEmpty())
        valido = c.SSL().Validar(nfe.toUtf8(), c.GerarNomeArqSchema(layout, N.infNFe.Versao), erro);
    if (valido)
        return;
    // The alerts come from the last run of the writer, not from this check.
    FErroValidacao = QStringLiteral("Falha na validação dos dados da nota: ") + QString::number(N.Ide.nNF) + kQuebra +
                     FAlertas;
    FErroValidacaoCompleto = FErroValidacao + kQuebra + erro;
    // The schema error is kept in FErroValidacaoCompleto in either case; the setting only decides
    // whether the exception shows it too.
    throw EDAZuNFeException(configuracoes().Geral().ExibirErroSchema ? FErroValidacaoCompleto : FErroValidacao);
}

bool NotaFiscal::VerificarAssinatura()
{
    QString erro;
    const QString nfe = textoParaVerificar(erro);
    bool ok = false;
    if (!nfe.isEmpty())
        ok = componente().SSL().VerificarAssinatura(nfe.toUtf8(), erro, QStringLiteral("infNFe"));
    // The message is written on failure only, so after a true result ErroValidacao may still hold
    // an older one.
    if (!ok)
        FErroValidacao = QStringLiteral("Falha na validação da assinatura da nota: ") + QString::number(FNFe->Ide.nNF) +
                         kQuebra + erro;
    return ok;
}

bool NotaFiscal::ValidarConcatChave()
{
    const TNFe &N = *FNFe;
    const QString chave = NumID();
    // Pads with zeros but does not shorten: 1 in 3 places gives "001", while 1000 gives "1000" and
    // can match no 3-digit part.
    auto num = [](qint64 v, int casas) { return QStringLiteral("%1").arg(v, casas, 10, QLatin1Char('0')); };
    // Each row pairs a slice of the key with the field it should equal. For UF 35, March 2024,
    // model 55, series 1 and number 123, the slices must read 35, 24, 03, the 14-digit CNPJ, 55,
    // 001 and 000000123, then emission type and code. A CPF gets three leading zeros. Position 43,
    // the check digit, is left out.
    const QString partes[][2] = {
        {chave.mid(0, 2), num(N.Ide.cUF, 2)},
        {chave.mid(2, 2), num(N.Ide.dEmi.date().year() % 100, 2)},
        {chave.mid(4, 2), num(N.Ide.dEmi.date().month(), 2)},
        {chave.mid(6, 14), platform::soNumeros(N.Emit.CNPJCPF).rightJustified(14, QLatin1Char('0'))},
        {chave.mid(20, 2), num(N.Ide.modelo, 2)},
        {chave.mid(22, 3), num(N.Ide.serie, 3)},
        {chave.mid(25, 9), num(N.Ide.nNF, 9)},
        {chave.mid(34, 1), dfe::TpEmisToStr(N.Ide.tpEmis)},
        {chave.mid(35, 8), num(N.Ide.cNF, 8)},
    };
    // A short or empty key yields short slices, which differ from the padded values and give
    // false.
    for (const auto &p : partes)
        if (p[0] != p[1])
            return false;
    return true;
}

bool NotaFiscal::LerXML(const QString &AXML)
{
    // The old model is gone before the new text is read, so a failed load leaves the document
    // partly filled at best, not as it was before.
    novoModelo();
    SetXMLOriginal(AXML);
    FNFeR->Leitor.Arquivo = FXMLOriginal;
    // Reader errors of both families become EDAZuNFeException, so callers need to catch one type.
    // The result is true whenever no exception leaves.
    try {
        FNFeR->LerXml();
        FNFeR->VerificarGruposObrigatorios();
    } catch (const dfe::EDAZuXmlException &e) {
        throw EDAZuNFeException(e.message());
    } catch (const platform::EDAZuException &e) {
        throw EDAZuNFeException(e.message());
    }
    return true;
}

bool NotaFiscal::GravarXML(const QString &NomeArquivo, const QString &PathArquivo)
{
    // Generates only if there is no text at all; an existing text is written as it stands, even if
    // the model has changed since.
    if (FXMLOriginal.isEmpty())
        GerarXML();
    // The name is remembered before writing, so it stays set when Gravar reports failure.
    FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return componente().Gravar(FNomeArq, FXMLOriginal.toUtf8());
}

bool NotaFiscal::GravarStream(QIODevice &AStream)
{
    if (FXMLOriginal.isEmpty())
        GerarXML();
    // Without emptying, a text shorter than the old content would leave the old tail behind it.
    // Devices of other kinds are written at their current position.
    if (auto *b = qobject_cast<QBuffer *>(&AStream)) {
        b->buffer().clear();
        b->seek(0);
    } else if (auto *f = qobject_cast<QFileDevice *>(&AStream)) {
        f->resize(0);
        f->seek(0);
    }
    const QByteArray dados = FXMLOriginal.toUtf8();
    // A short write counts as failure.
    return AStream.write(dados) == dados.size();
}

void NotaFiscal::verificarDANFE() const
{
    if (!componente().DANFE())
        throw EDAZuNFeException(QStringLiteral("Componente DA") + componente().GetNomeModeloDFe() +
                                QStringLiteral(" não associado."));
}

bool NotaFiscal::Imprimir()
{
    verificarDANFE();
    componente().DANFE()->ImprimirDANFE(FNFe.get());
    return true;
}

bool NotaFiscal::ImprimirPDF()
{
    verificarDANFE();
    componente().DANFE()->ImprimirDANFEPDF(FNFe.get());
    return true;
}

bool NotaFiscal::ImprimirPDF(QByteArray &AStream)
{
    verificarDANFE();
    AStream.clear();
    componente().DANFE()->ImprimirDANFEPDF(AStream, FNFe.get());
    return true;
}

void NotaFiscal::EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList &sMensagem,
                             bool EnviaPDF, const QStringList &sCC, const QStringList &Anexos,
                             const QStringList &sReplyTo)
{
    // No file is printed for a mail that cannot leave.
    componente().VerificarMail();
    // A copy, so that the PDF added below does not end up in the caller's list.
    QStringList anexos = Anexos;
    QBuffer xml;
    xml.open(QIODevice::ReadWrite);
    GravarStream(xml);
    // Without a DANFE component the PDF is left out and the mail still goes, unlike ImprimirPDF,
    // which raises. The file name is asked for after printing.
    if (EnviaPDF && componente().DANFE()) {
        componente().DANFE()->ImprimirDANFEPDF(FNFe.get());
        anexos.append(componente().DANFE()->ArquivoPDF());
    }
    componente().EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, xml.data(), NumID() + QStringLiteral("-nfe.xml"),
                             sReplyTo);
}

QString NotaFiscal::CalcularNomeArquivo() const
{
    const QString id = NumID();
    // Stops a document without a key from being saved as plain "-nfe.xml".
    if (id.isEmpty())
        throw EDAZuNFeException(QStringLiteral("ID Inválido. Impossível Salvar XML"));
    return id + QStringLiteral("-nfe.xml");
}

QString NotaFiscal::CalcularPathArquivo() const
{
    TConfiguracoesNFe &cfg = configuracoes();
    // With EmissaoPathNFe off, the date is that of the call, so the folder for one document can
    // differ between two days.
    const QDateTime data = cfg.Arquivos().EmissaoPathNFe ? FNFe->Ide.dEmi : QDateTime::currentDateTime();
    return pastaComBarra(cfg.Arquivos().GetPathNFe(data, FNFe->Emit.CNPJCPF, FNFe->Emit.IE, FNFe->Ide.modelo));
}

QString NotaFiscal::CalcularNomeArquivoCompleto(const QString &NomeArquivo, const QString &PathArquivo) const
{
    const QString nome = NomeArquivo.isEmpty() ? CalcularNomeArquivo() : NomeArquivo;
    // A name holding a slash is taken as a full path and PathArquivo is ignored. "a.xml" with
    // folder "/notas" gives "/notas/a.xml", whereas "/tmp/a.xml" stays as it is.
    if (nome.contains(QLatin1Char('/')))
        return nome;
    const QString pasta = PathArquivo.isEmpty() ? CalcularPathArquivo() : pastaComBarra(PathArquivo);
    return pasta + nome;
}

// ---- TNotasFiscais -----------------------------------------------------------------------------

TNotasFiscais::TNotasFiscais(TDAZuNFe &AOwner) : FDAZuNFe(&AOwner) {}

TNotasFiscais::~TNotasFiscais() = default;

TConfiguracoesNFe &TNotasFiscais::Configuracoes() const
{
    return FDAZuNFe->Configuracoes();
}

NotaFiscal &TNotasFiscais::Add()
{
    // Each document lives in its own allocation, so references handed out earlier survive growth
    // of the vector; they end when the document is removed or the set is cleared.
    FItens.push_back(std::make_unique<NotaFiscal>(*this));
    return *FItens.back();
}

NotaFiscal &TNotasFiscais::Insert(int Index)
{
    // An Index equal to Count is allowed and appends, while Items refuses it.
    if (Index < 0 || Index > Count())
        throw EListError(Index);
    auto it = FItens.insert(FItens.begin() + Index, std::make_unique<NotaFiscal>(*this));
    return **it;
}

NotaFiscal &TNotasFiscais::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Index);
    return *FItens[size_t(Index)];
}

void TNotasFiscais::GerarNFe()
{
    for (auto &n : FItens)
        n->GerarXML();
}

void TNotasFiscais::Assinar()
{
    for (auto &n : FItens)
        n->Assinar();
}

void TNotasFiscais::Validar()
{
    for (auto &n : FItens)
        n->Validar();
}

// Unlike the loops above, this one goes on after a failure and gathers one message per bad
// document, each ended by a line break. An empty set is an error, not a success.
bool TNotasFiscais::VerificarAssinatura(QString &Erros)
{
    Erros.clear();
    if (FItens.empty()) {
        Erros = QStringLiteral("Nenhuma ") + FDAZuNFe->GetNomeModeloDFe() + QStringLiteral(" carregada");
        return false;
    }
    bool todas = true;
    for (auto &n : FItens) {
        if (!n->VerificarAssinatura()) {
            todas = false;
            Erros += n->ErroValidacao() + kQuebra;
        }
    }
    return todas;
}

void TNotasFiscais::verificarDANFE() const
{
    if (!FDAZuNFe->DANFE())
        throw EDAZuNFeException(QStringLiteral("Componente DANFE não associado."));
}

void TNotasFiscais::Imprimir()
{
    verificarDANFE();
    // NotaFiscal passes its own model at this place; the set passes null in each of its print
    // methods, so no single document is named.
    FDAZuNFe->DANFE()->ImprimirDANFE(nullptr);
}

void TNotasFiscais::ImprimirCancelado()
{
    verificarDANFE();
    FDAZuNFe->DANFE()->ImprimirDANFECancelado(nullptr);
}

void TNotasFiscais::ImprimirResumido()
{
    verificarDANFE();
    FDAZuNFe->DANFE()->ImprimirDANFEResumido(nullptr);
}

void TNotasFiscais::ImprimirPDF()
{
    verificarDANFE();
    FDAZuNFe->DANFE()->ImprimirDANFEPDF(nullptr);
}

void TNotasFiscais::ImprimirPDF(QByteArray &AStream)
{
    verificarDANFE();
    FDAZuNFe->DANFE()->ImprimirDANFEPDF(AStream, nullptr);
}

void TNotasFiscais::ImprimirResumidoPDF()
{
    verificarDANFE();
    FDAZuNFe->DANFE()->ImprimirDANFEResumidoPDF(nullptr);
}

bool TNotasFiscais::LoadFromString(const QString &AXMLString, bool AGerarNFe)
{
    QString w = AXMLString;
    // The mark can arrive as one decoded character or, when its UTF-8 bytes were read as Latin-1,
    // as three.
    if (w.startsWith(QChar(0xFEFF)))
        w.remove(0, 1);
    else if (w.startsWith(QStringLiteral("\u00EF\u00BB\u00BF")))
        w.remove(0, 3);
    // Blank text adds nothing, so the answer depends only on documents that were there before.
    if (w.trimmed().isEmpty())
        return Count() > 0;

    // Each document with its own bytes; a broken one after good ones: those stay, then its error.
    QString erroDoResto;
    QList<QByteArray> documentos;
    try {
        documentos = dfe::SepararDocumentosXml(w.toUtf8(), &erroDoResto);
    } catch (const dfe::EDAZuXmlException &e) {
        throw EDAZuNFeException(e.message());
    }
    for (const QByteArray &documento : documentos) {
        // Added before reading, which is why a failed read has to take it out again.
        NotaFiscal &n = Add();
        try {
            n.LerXML(QString::fromUtf8(documento));
        } catch (...) {
            FItens.pop_back(); // the documents before it stay
            throw;
        }
        // Outside the try block: if generation raises, the document just read stays in the set.
        if (AGerarNFe)
            n.GerarXML();
    }
    // Raised only now, after the readable documents before the broken one have been added.
    if (!erroDoResto.isEmpty())
        throw EDAZuNFeException(erroDoResto);
    return Count() > 0;
}

bool TNotasFiscais::LoadFromFile(const QString &CaminhoArquivo, bool AGerarNFe)
{
    QFile f(CaminhoArquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EDAZuNFeException(QStringLiteral("Não foi possível abrir o arquivo ") + CaminhoArquivo + QStringLiteral(": ") +
                                f.errorString());
    // Marks where the new documents start, so that those loaded earlier keep their file names. If
    // the loading raises, the ones it had added get no name from here.
    const int antes = Count();
    const bool ok = LoadFromString(textoDeBytes(f.readAll()), AGerarNFe);
    if (ok)
        for (int i = antes; i < Count(); ++i)
            Items(i).SetNomeArq(CaminhoArquivo);
    return ok;
}

bool TNotasFiscais::LoadFromStream(QIODevice &AStream, bool AGerarNFe)
{
    // Reads from the start whatever the current position; the stream has to be open for reading.
    AStream.seek(0);
    return LoadFromString(textoDeBytes(AStream.readAll()), AGerarNFe);
}

bool TNotasFiscais::GravarXML(const QString &APathNomeArquivo)
{
    // "/notas/a.xml" splits into "/notas/" and "a.xml". "/notas/" leaves the name empty, so each
    // document is saved there under its own key; with no slash the whole text is the name.
    const int barra = APathNomeArquivo.lastIndexOf(QLatin1Char('/'));
    const QString nome = APathNomeArquivo.mid(barra + 1);
    const QString pasta = barra >= 0 ? APathNomeArquivo.left(barra + 1) : QString();
    // The first failed write ends the loop, and files written before it remain.
    for (auto &n : FItens)
        if (!n->GravarXML(nome, pasta))
            return false;
    return true;
}

} // namespace nfe
