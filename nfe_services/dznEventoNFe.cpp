/*
 * Backs the event classes with text lookups and field-by-field copying. One static table ties an
 * event type to the description sent in the XML and to the printed title, and the TInfEvento text
 * methods search it for both, each with its own fallback when the type has no row. A detail object
 * creates its three lists on construction, so the list accessors can dereference them from the
 * start. The request, detail and result classes forbid copying, so CopiarEvento moves the data
 * across by hand and leaves the result part to TRetInfEvento::Assign.
 */
#include "nfe_services/dznEventoNFe.h"

#include "platform/Validador.h"

#include <QHash>

namespace nfe {

// SetxCondUso stores this text whenever it is given an empty one.
const QString XCondUsoCartaCorrecao = QStringLiteral(
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de "
    "1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o "
    "erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de "
    "calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de "
    "dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.");

namespace {

// One row of the lookup table. The texts are UTF-8 literals and have to go through
// QString::fromUtf8, since some carry accents.
struct DescricaoEvento {
    TdznTpEvento tipo;
    const char *descEvento;
    const char *titulo; // null: the same text
};

using enum dfe::TdznTpEvento;

// A type needs a row here to have any text: without one DescEvento is empty and
// DescricaoTipoEvento gives "Não Definido". A null title reuses the description, so teCTeCancelado
// prints as "CT-e Cancelado", while teCCe prints its own capitalised title.
const DescricaoEvento kDescricoes[] = {
    {teCCe, "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {teCancelamento, "Cancelamento", "CANCELAMENTO DE NF-e"},
    {teManifDestConfirmacao, "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {teManifDestCiencia, "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {teManifDestDesconhecimento, "Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"},
    {teManifDestOperNaoRealizada, "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
    {teEncerramento, "Encerramento", "ENCERRAMENTO"},
    {teEPEC, "EPEC", "EPEC"},
    {teInclusaoCondutor, "Inclusao Condutor", "INCLUSAO CONDUTOR"},
    {teMultiModal, "Registro Multimodal", "REGISTRO MULTIMODAL"},
    {teRegistroPassagem, "Registro de Passagem", "REGISTRO DE PASSAGEM"},
    {teRegistroPassagemBRId, "Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},
    {teEPECNFe, "EPEC", "EPEC"},
    {teRegistroCTe, "CT-e Autorizado para NF-e", nullptr},
    {teRegistroPassagemNFeCancelado, "Registro de Passagem para NF-e Cancelado", nullptr},
    {teRegistroPassagemNFeRFID, "Registro de Passagem para NF-e RFID", nullptr},
    {teCTeCancelado, "CT-e Cancelado", nullptr},
    {teMDFeCancelado, "MDF-e Cancelado", nullptr},
    {teMDFeCancelado2, "MDF-e Cancelado", nullptr},
    {teVistoriaSuframa, "Vistoria SUFRAMA", nullptr},
    {tePedProrrog1, "Pedido de Prorrogacao", nullptr},
    {tePedProrrog2, "Pedido de Prorrogacao", nullptr},
    {teCanPedProrrog1, "Cancelamento de Pedido de Prorrogacao", nullptr},
    {teCanPedProrrog2, "Cancelamento de Pedido de Prorrogacao", nullptr},
    {teEventoFiscoPP1, "Evento Fisco", nullptr},
    {teEventoFiscoPP2, "Evento Fisco", nullptr},
    {teEventoFiscoCPP1, "Evento Fisco", nullptr},
    {teEventoFiscoCPP2, "Evento Fisco", nullptr},
    {teRegistroPassagemNFe, "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
    {teConfInternalizacao, "Confirmacao de Internalizacao da Mercadoria na SUFRAMA", nullptr},
    {teCTeAutorizado, "CT-e Autorizado", nullptr},
    {teMDFeAutorizado, "MDF-e Autorizado", nullptr},
    {teMDFeAutorizado2, "MDF-e Autorizado", nullptr},
    {teCancSubst, "Cancelamento por substituicao", nullptr},
    {teComprEntrega, "Comprovante de Entrega do CT-e", nullptr},
    {teComprEntregaNFe, "Comprovante de Entrega da NF-e", nullptr},
    {teCancComprEntregaNFe, "Cancelamento Comprovante de Entrega da NF-e", nullptr},
    {teAtorInteressadoNFe, "Ator interessado na NF-e", nullptr},
    {teInsucessoEntregaNFe, "Insucesso na Entrega da NF-e", nullptr},
    {teCancInsucessoEntregaNFe, "Cancelamento Insucesso na Entrega da NF-e", nullptr},
    {teConcFinanceira, "ECONF", nullptr},
    {teCancConcFinanceira, "Cancelamento Conciliação Financeira", nullptr},
};

// Scans the table in order and returns the first match. The pointer refers to static data, so
// callers neither free it nor need to copy the row.
const DescricaoEvento *procurar(TdznTpEvento t)
{
    for (const DescricaoEvento &d : kDescricoes)
        if (d.tipo == t)
            return &d;
    // Null tells the callers that the type has no row; each of them must test it before reading
    // the texts.
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- detail

TDetEvento::TDetEvento()
    : FitemPedido(std::make_unique<TitemPedidoCollection>()), FautXML(std::make_unique<TautXMLCollection>()),
      FdetPag(std::make_unique<TdetPagCollection>())
{
}

// The default text appears only on a write: a detail whose setter was never called still has an
// empty xCondUso.
void TDetEvento::SetxCondUso(const QString &value)
{
    FxCondUso = value.isEmpty() ? XCondUsoCartaCorrecao : value;
}

// ---------------------------------------------------------------- event

int TInfEvento::cOrgao() const
{
    // Zero stands for "not stored", so calling SetcOrgao(0) brings back the code derived from the
    // key.
    if (FcOrgao != 0)
        return FcOrgao;
    bool ok = false;
    // The access key starts with the two-digit state code: a key beginning "3524" gives 35. An
    // empty or non-numeric start fails the conversion and gives 0.
    const int c = chNFe.left(2).toInt(&ok);
    return ok ? c : 0;
}

QString TInfEvento::DescEventoDoTipo(TdznTpEvento TipoEvento)
{
    const DescricaoEvento *d = procurar(TipoEvento);
    return d ? QString::fromUtf8(d->descEvento) : QString();
}

QString TInfEvento::DescEvento() const
{
    return DescEventoDoTipo(tpEvento);
}

QString TInfEvento::TipoEvento() const
{
    return dfe::TpEventoToStr(tpEvento);
}

QString TInfEvento::DescricaoTipoEvento(TdznTpEvento TipoEvento)
{
    const DescricaoEvento *d = procurar(TipoEvento);
    // Unlike DescEventoDoTipo, which returns an empty text here, the printed form always has
    // something to show.
    if (!d)
        return QStringLiteral("Não Definido");
    return QString::fromUtf8(d->titulo ? d->titulo : d->descEvento);
}

// ---------------------------------------------------------------- result

void TRetInfEvento::Assign(const TRetInfEvento &o)
{
    Id = o.Id;
    NomeArquivo = o.NomeArquivo;
    tpAmb = o.tpAmb;
    verAplic = o.verAplic;
    cOrgao = o.cOrgao;
    cStat = o.cStat;
    xMotivo = o.xMotivo;
    chNFe = o.chNFe;
    tpEvento = o.tpEvento;
    xEvento = o.xEvento;
    nSeqEvento = o.nSeqEvento;
    CNPJDest = o.CNPJDest;
    emailDest = o.emailDest;
    cOrgaoAutor = o.cOrgaoAutor;
    dhRegEvento = o.dhRegEvento;
    nProt = o.nProt;
    // The list is emptied before it is refilled, so old keys don't mix with the new ones. The
    // source must be another object, or its own keys would be cleared before the loop reads them.
    chNFePend.Clear();
    for (const auto &p : o.chNFePend)
        chNFePend.New().ChavePend = p.ChavePend;
    XML = o.XML;
}

// Overwrites the target, which must not be the source itself because the target's lists are
// cleared before copying. Fields are listed one by one, so a field added to TInfEvento or
// TDetEvento has to be added here too or copies will silently lack it.
void CopiarEvento(const TInfEventoCollectionItem &de, TInfEventoCollectionItem &para)
{
    const TInfEvento &a = de.InfEvento;
    TInfEvento &b = para.InfEvento;
    b.id = a.id;
    b.tpAmb = a.tpAmb;
    b.CNPJ = a.CNPJ;
    // Reads through the getter, so the copy stores the resolved code. A source with no stored code
    // and a key starting with 35 gives a copy holding 35, which no longer follows later changes to
    // the copy's key.
    b.SetcOrgao(a.cOrgao());
    b.chNFe = a.chNFe;
    b.dhEvento = a.dhEvento;
    b.tpEvento = a.tpEvento;
    b.nSeqEvento = a.nSeqEvento;
    b.versaoEvento = a.versaoEvento;

    const TDetEvento &x = a.detEvento;
    TDetEvento &y = b.detEvento;
    y.versao = x.versao;
    y.descEvento = x.descEvento;
    y.xCorrecao = x.xCorrecao;
    // Goes through the setter, so a source with an empty text yields a copy holding the fixed
    // conditions.
    y.SetxCondUso(x.xCondUso());
    y.nProt = x.nProt;
    y.xJust = x.xJust;
    y.cOrgaoAutor = x.cOrgaoAutor;
    y.tpAutor = x.tpAutor;
    y.verAplic = x.verAplic;
    y.dhEmi = x.dhEmi;
    y.tpNF = x.tpNF;
    y.IE = x.IE;
    y.dest = x.dest;
    y.vNF = x.vNF;
    y.vICMS = x.vICMS;
    y.vST = x.vST;
    // The target keeps its own list object and receives new items, so the two events share no list
    // afterwards.
    y.itemPedido().Clear();
    for (const auto &i : x.itemPedido())
        y.itemPedido().New() = i;
    y.idPedidoCancelado = x.idPedidoCancelado;
    y.chNFeRef = x.chNFeRef;
    y.dhEntrega = x.dhEntrega;
    y.nDoc = x.nDoc;
    y.xNome = x.xNome;
    y.latGPS = x.latGPS;
    y.longGPS = x.longGPS;
    y.hashComprovante = x.hashComprovante;
    y.dhHashComprovante = x.dhHashComprovante;
    y.nProtEvento = x.nProtEvento;
    y.autXML().Clear();
    for (const auto &i : x.autXML())
        y.autXML().New().CNPJCPF = i.CNPJCPF;
    y.tpAutorizacao = x.tpAutorizacao;
    y.dhTentativaEntrega = x.dhTentativaEntrega;
    y.nTentativa = x.nTentativa;
    y.tpMotivo = x.tpMotivo;
    y.xJustMotivo = x.xJustMotivo;
    y.hashTentativaEntrega = x.hashTentativaEntrega;
    y.dhHashTentativaEntrega = x.dhHashTentativaEntrega;
    y.UF = x.UF;
    y.detPag().Clear();
    for (const auto &i : x.detPag())
        y.detPag().New() = i;

    // The signature and the result are copied through their own Assign; TRetInfEvento has its
    // assignment operator deleted, so a plain = would not compile.
    para.signature.Assign(de.signature);
    para.RetInfEvento.Assign(de.RetInfEvento);
    para.XML = de.XML;
}

} // namespace nfe
