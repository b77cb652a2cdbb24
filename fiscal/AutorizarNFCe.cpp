/*
 * Collects the data of a sale and issues it as an NFC-e, or recovers one issued before. The add
 * methods store items, payments and totals; preencher copies them, with issuer and consumer, into
 * a single document held by m_nfce, so they must run first. From there transmitir signs, sends,
 * reports and prints, while recuperar rebuilds the document, queries the authority and files it
 * only if key and digest agree. Network calls pass through executaForaDaJanela. Failures around
 * sending become a FalhaNFCe that tells whether the document never left, was refused or is in an
 * unknown state.
 */
#include "fiscal/AutorizarNFCe.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uAtualizacao.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/dznConversao.h"
#include "fiscal_print/TDAZuDFeDANFeReport.h"
#include "nfe_services/DAZuNFeConsulta.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeRecepcao.h"
#include "nfe_services/DAZuNFeRetConsSit.h"
#include "nfe_services/DAZuNFeWebServices.h"
#include "nfe_model/dznNFeW.h"
#include "platform/TextoUtil.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <curl/curl.h>

#include <exception>
#include <thread>

namespace fiscal {

namespace ch = settings_print::chaves;
using platform::RoundMode;

// Ties go to the even cent: 0.125 gives 0.12 and 0.135 gives 0.14.
Currency round2(Currency x)
{
    return x.roundTo(2, RoundMode::HalfEven);
}

// The quotient is taken as raw Currency units, 100 of them to a cent, and is rounded once,
// straight to cents. For 100000 x 10000 / 300000 the exact value is 3333.33 units, so 33 cents,
// returned as 3300 units or 0.33. The 128-bit arguments leave room for the product of two raw
// values.
Currency round2Razao(__int128 numerador, __int128 denominador)
{
    // A ratio over zero counts as zero, so callers need no check of their own.
    if (denominador == 0)
        return {};
    // Moves the sign to the numerator, so that divRound gets a positive divisor.
    if (denominador < 0) {
        numerador = -numerador;
        denominador = -denominador;
    }
    return Currency::fromRaw(core::divRound(numerador, denominador * 100, RoundMode::HalfEven) * 100);
}

// Nets the two against each other so that at most one stays positive, with their difference
// unchanged: a discount of 5.00 and a surcharge of 2.00 become 3.00 and 0.00, and equal amounts
// both become zero. If either is zero or negative, nothing is touched.
void compensaDescontoAcrescimo(Currency &desconto, Currency &acrescimo)
{
    if (desconto <= Currency() || acrescimo <= Currency())
        return;
    if (acrescimo > desconto) {
        acrescimo -= desconto;
        desconto = Currency();
    } else {
        desconto -= acrescimo;
        acrescimo = Currency();
    }
}

// Splits montante in proportion to valores, in the same order, with shares in whole cents. An
// empty list gives an empty result and a zero amount gives zero shares.
std::vector<Currency> rateiaPorValor(const std::vector<Currency> &valores, Currency montante)
{
    std::vector<Currency> partes(valores.size());
    if (valores.empty() || montante.isZero())
        return partes;
    Currency soma, rateado;
    for (const Currency &v : valores)
        soma += v;
    for (size_t k = 0; k < valores.size(); ++k) {
        partes[k] = round2Razao(__int128(valores[k].raw()) * montante.raw(), soma.raw());
        rateado += partes[k];
    }
    // Rounding each share can miss the total, so the first takes the remainder. With 1.00 over
    // three equal values the shares are 0.33 each, 0.99 together, and the first becomes 0.34. If
    // the values add up to zero, the shares are all zero and the first gets the whole amount.
    partes.front() += round2(montante - rateado);
    return partes;
}

Currency valorOperacao(Currency vProd, Currency vDesc, Currency vOutro, Currency vFrete, Currency vSeg)
{
    return vProd - vDesc + vOutro + vFrete + vSeg;
}

namespace {

// rate / 100 x base in cents, rounded once; a positive value under one cent is one cent.
Currency percentualEmCentavos(Currency aliquota, Currency base, RoundMode modo)
{
    // Both raw values carry the scale, so the product carries it twice, and the divisor below
    // takes out the percent and both scales in one go. For 18% of 10.00 that is 180000 x 100000 /
    // 100000000 = 180 cents.
    const __int128 num = __int128(aliquota.raw()) * base.raw();
    const __int128 umCentavo = __int128(100) * Currency::Scale * 100; // 0.01 at this scale
    // Only a positive product is lifted to one cent: 1% of 0.10 is a tenth of a cent and gives
    // 0.01, while a zero rate still gives zero.
    if (num > 0 && num < umCentavo)
        return Currency::fromCents(1);
    return Currency::fromCents(core::divRound(num, umCentavo, modo));
}

} // namespace

// The code decides which fields are filled; a code not handled below returns the default result.
// Code 00 ignores the reduction, 20 and 90 apply it even when it is zero, and 51 and 70 are taxed
// only when it is positive. Code 101 fills the credit fields and no base or tax.
ICMSItem CalcularICMS(const QString &codigo, Currency aliquota, Currency base, Currency reducao, RoundMode modo)
{
    ICMSItem r;
    // The tax is taken from the base after that has been rounded to cents, so the printed base and
    // rate reproduce it. With a reduction of 33.33 on 100.00 the base is 66.67, and 18% of it is
    // 12.0006, so 12.00.
    const auto tributado = [&](Currency reducaoBase) {
        r.pRedBC = reducaoBase;
        r.vBC = reducaoBase.isZero() ? base : percentualEmCentavos(Currency::fromInt(100) - reducaoBase, base, modo);
        r.pICMS = aliquota;
        r.vICMS = percentualEmCentavos(aliquota, r.vBC, modo);
    };
    if (codigo == QLatin1String("00") || codigo == QLatin1String("0"))
        tributado(Currency());
    else if (codigo == QLatin1String("20") || codigo == QLatin1String("90"))
        tributado(reducao);
    else if ((codigo == QLatin1String("51") || codigo == QLatin1String("70")) && reducao > Currency())
        tributado(reducao);
    else if (codigo == QLatin1String("101")) {
        r.pCredSN = aliquota;
        r.vCredICMSSN = percentualEmCentavos(aliquota, base, modo);
    }
    return r;
}

dfe::Decimal valorUnitario(Currency total, Currency quantidade)
{
    // With no quantity to divide by, the total itself is the unit price.
    if (quantidade.isZero())
        return dfe::Decimal(total);
    // total / quantity = raw / raw; ten decimals, halves away from zero.
    const __int128 escala = 10000000000LL;
    // The Currency scale cancels out between the two raw values. For 10.00 over 3 this is 100000 x
    // 10^10 / 30000, rounded to 33333333333, which reads as 3.3333333333.
    return dfe::Decimal::deRaw(core::divRound(__int128(total.raw()) * escala, quantidade.raw(), RoundMode::HalfAwayFromZero),
                               10);
}

// Runs the work on a second thread while the window's thread keeps handling its events, and
// returns only when the work is done. To the caller it is a plain blocking call, exceptions
// included. The work must not touch widgets, as it runs outside their thread.
void executaForaDaJanela(const std::function<void()> &trabalho)
{
    // Without an application, or already outside its thread, there is no window to keep alive and
    // the work runs in place.
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        trabalho();
        return;
    }
    std::exception_ptr erro;
    QEventLoop loop;
    // The quit call is queued and may be delivered after the loop has ended for another reason and
    // gone out of scope; the QPointer is null by then.
    QPointer<QEventLoop> guarda(&loop);
    std::thread t([&] {
        try {
            trabalho();
        } catch (...) {
            // An exception that left the thread function would end the program, so it is kept and
            // thrown again in the caller's thread.
            erro = std::current_exception();
        }
        // Posting to the application object makes the call run in its thread. If the work ends
        // before exec starts, the event waits in the queue, so the quit is not lost.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [guarda] {
            if (guarda)
                guarda->quit();
        }, Qt::QueuedConnection);
    });
    // Painting and timers go on, but clicks and keys are held back, so the user cannot start
    // another operation meanwhile.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The join comes before erro is read and before the locals captured by reference are
    // destroyed.
    t.join();
    if (erro)
        std::rethrow_exception(erro);
}

AutorizarNFCe::AutorizarNFCe() : m_nfce(std::make_unique<TNFCe>())
{
    bPergungarAntesImprimir = ch::OPT_PERGUNTAR_IMPRIMIR_NFCE.ler(false);
}

AutorizarNFCe::~AutorizarNFCe() = default;

bool AutorizarNFCe::addProduto(const ProdutoNFCe &p)
{
    aProdutos.push_back(p);
    return true;
}

bool AutorizarNFCe::addFormasPagto(int formaPagto, Currency valor, int admCartao)
{
    PagamentoNFCe p;
    p.formaPagto = formaPagto;
    p.valor = valor;
    p.admCartao = admCartao;
    aPagto.push_back(p);
    return true;
}

bool AutorizarNFCe::addTotais(Currency desc, Currency acresc, Currency lei12741, Currency totVenda,
                              Currency totalEstadual, Currency totalFederal, Currency totalMunicipal)
{
    descSubtotal = desc;
    acrescSubtotal = acresc;
    vLei12741 = lei12741;
    totalVenda = totVenda;
    // A sale of 100.00 with a surcharge of 2.00 and a discount of 5.00 gives 97.00. The total and
    // the change of the document both come from this value, so addTotais has to run before
    // preencher.
    totalNota = totalVenda + acrescSubtotal - descSubtotal;
    vTribEst = totalEstadual;
    vTribFed = totalFederal;
    vTribMun = totalMunicipal;
    return true;
}

void AutorizarNFCe::addLocalEntrega(const QString &logr, const QString &num, const QString &compl_,
                                    const QString &bai, const QString &mun, const QString &uf, const QString &codMun)
{
    // The address is taken whole or not at all. The complement and the municipality code may be
    // missing without making it incomplete.
    const bool incompleto = logr.trimmed().isEmpty() || num.trimmed().isEmpty() || bai.trimmed().isEmpty() ||
                            mun.trimmed().isEmpty() || uf.trimmed().isEmpty();
    if (incompleto) {
        logradouro.clear();
        numero.clear();
        complemento.clear();
        bairro.clear();
        municipio.clear();
        estado.clear();
        cod_municipio.clear();
    } else {
        logradouro = logr;
        numero = num;
        complemento = compl_;
        bairro = bai;
        municipio = mun;
        estado = uf;
        cod_municipio = codMun;
    }
    // The state falls back to the issuer's even when the address was dropped, so emit_uf must be
    // set before this call.
    if (estado.trimmed().isEmpty())
        estado = emit_uf;
}

Currency AutorizarNFCe::TotalProdutos() const
{
    Currency t;
    for (const ProdutoNFCe &p : aProdutos)
        t += p.total_item;
    return t;
}

Currency AutorizarNFCe::TotalPagamentos() const
{
    Currency t;
    for (const PagamentoNFCe &p : aPagto)
        t += p.valor;
    return t;
}

QString textoDocumentoReconstruidoDifere(const QString &chave)
{
    return QStringLiteral("O XML reconstruído da NFC-e %1 não é o documento autorizado pela SEFAZ (o resumo digital "
                          "difere): nada foi gravado.")
        .arg(chave);
}

QString textoPagamentoInsuficiente(Currency pago, Currency total)
{
    return QStringLiteral("Os pagamentos do fechamento (R$ %1) não cobrem o total da NFC-e (R$ %2): a NFC-e não foi "
                          "emitida. Confira os valores do fechamento e feche a venda novamente.")
        .arg(pago.toBr(2), total.toBr(2));
}

namespace {

// Blanks around the number are accepted, but empty text is not a number and throws. In transmitir
// this happens while the document is being filled, so the std::invalid_argument reaches the caller
// as it is, not as a FalhaNFCe.
int inteiroObrigatorio(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value").arg(texto).toStdString());
    return n;
}

const QStringList &codigosCST()
{
    static const QStringList l = QStringLiteral("00 10 20 30 40 41 45 50 51 60 70 80 81 90").split(QLatin1Char(' '));
    return l;
}

const QStringList &codigosCSOSN()
{
    static const QStringList l = QStringLiteral("101 102 103 201 202 203 300 400 500 900").split(QLatin1Char(' '));
    return l;
}

const QStringList &codigosPISCOFINS()
{
    // Built once, on first use. The gaps matter: 10 to 48, 57 to 59, 68, 69 and 76 to 97 are
    // absent, and exigeCodigo refuses them.
    static const QStringList l = [] {
        QStringList c;
        for (int i = 1; i <= 9; ++i)
            c << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        c << QStringLiteral("49");
        for (int i = 50; i <= 56; ++i)
            c << QString::number(i);
        for (int i = 60; i <= 67; ++i)
            c << QString::number(i);
        for (int i = 70; i <= 75; ++i)
            c << QString::number(i);
        c << QStringLiteral("98") << QStringLiteral("99");
        return c;
    }();
    return l;
}

// The document's wire code of a payment form's fiscal code.
nfe::TdznFormaPagamento formaDoCodigo(int codigo)
{
    using F = nfe::TdznFormaPagamento;
    // A code without a case becomes fpOutro, and preencher then adds the description that goes
    // with it.
    switch (codigo) {
    case 1: return F::fpDinheiro;
    case 2: return F::fpCheque;
    case 3: return F::fpCartaoCredito;
    case 4: return F::fpCartaoDebito;
    case 5: return F::fpCreditoLoja;
    case 6: return F::fpValeAlimentacao;
    case 7: return F::fpValeRefeicao;
    case 8: return F::fpValePresente;
    case 9: return F::fpValeCombustivel;
    case 17: return F::fpPagamentoInstantaneo;
    default: return F::fpOutro;
    }
}

// A tax code the document accepts, or the refusal naming it.
void exigeCodigo(const QStringList &aceitos, const QString &codigo, const QString &nome)
{
    // The match is exact, so "1" or a code with a blank is refused where "01" is accepted.
    if (!aceitos.contains(codigo))
        throw FalhaNFCe(FalhaNFCe::AntesDoEnvio, QStringLiteral("%1 do Produto não cadastrado [%2].").arg(nome, codigo));
}

const QString kOutrasFormas = QStringLiteral("Outras formas de Pagamento");

} // namespace

// Builds the document anew from the stored data, without generating or signing it. The reference
// points into NotasFiscais, so it must not be used once that list is cleared. An unknown origin or
// tax code throws a FalhaNFCe before anything is sent.
nfe::NotaFiscal &AutorizarNFCe::preencher(bool em_contingencia)
{
    using namespace nfe;
    TNFCe &c = *m_nfce;
    // Leaves the new document as the only one in the list, also when the same object is used for a
    // second attempt.
    c.NotasFiscais().Clear();
    if (em_contingencia)
        c.Configuracoes().Arquivos().PathNFe = c.path_contingencia;

    NotaFiscal &nota = c.NotasFiscais().Add();
    TNFe &n = nota.NFe();
    // The moment of the issue in the state's own zone, whatever the zone of this machine.
    const int cUF = dfe::UFtoCUF(emit_uf);
    // A valid dataEmi wins over the clock. The access key contains the year and month and the
    // digest covers the full moment, so recuperar can match the authorised document only when the
    // original moment was set.
    const QDateTime agora = nfe::MomentoNaUF(dataEmi.isValid() ? dataEmi : core::agora(), cUF);

    // Identification.
    TIde &ide = n.Ide;
    ide.natOp = QStringLiteral("VENDA");
    ide.modelo = 65;
    ide.serie = serie_nfce;
    ide.nNF = numero_nfce;
    // This number is part of the access key. A positive one is reused, which gives the same key
    // for the same document; otherwise one is generated.
    ide.cNF = codigoNumerico > 0 ? codigoNumerico : dfe::GerarCodigoDFe(numero_nfce, 8);
    ide.dEmi = agora;
    ide.dSaiEnt = agora;
    ide.hSaiEnt = agora;
    ide.tpNF = dfe::TdznTipoNFe::tnSaida;
    if (em_contingencia) {
        ide.tpEmis = dfe::TdznTipoEmissao::teOffLine;
        ide.dhCont = agora;
        ide.xJust = c.justificativa_contingencia;
    } else {
        ide.tpEmis = dfe::TdznTipoEmissao::teNormal;
    }
    // Here 1 selects homologacao and any other value, 0 included, selects producao.
    ide.tpAmb = c.iAmbiente == 1 ? dfe::TdznTipoAmbiente::taHomologacao : dfe::TdznTipoAmbiente::taProducao;
    ide.cUF = cUF;
    ide.cMunFG = inteiroObrigatorio(emit_cod_municip);
    ide.finNFe = TdznFinalidadeNFe::fnNormal;
    ide.tpImp = dfe::TdznTipoImpressao::tiNFCe;
    ide.indFinal = TdznConsumidorFinal::cfConsumidorFinal;
    ide.indPres = TdznPresencaComprador::pcPresencial;
    ide.idDest = TdznDestinoOperacao::doInterna;

    // Issuer.
    TEmit &e = n.Emit;
    e.CNPJCPF = emit_CNPJ;
    e.IE = emit_InscEst;
    e.xNome = emit_razao_social;
    e.xFant = emit_fantasia;
    e.EnderEmit.fone = emit_fone;
    // A CEP kept with its dash or dots is still a number.
    QString cep = emit_cep;
    // "01310-100" becomes 01310100 and then the integer 1310100, so the leading zero is not kept
    // in the field.
    cep.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    e.EnderEmit.CEP = inteiroObrigatorio(cep);
    e.EnderEmit.xLgr = emit_logradouro;
    e.EnderEmit.nro = emit_numero;
    e.EnderEmit.xCpl = emit_complemento;
    e.EnderEmit.xBairro = emit_bairro;
    e.EnderEmit.cMun = inteiroObrigatorio(emit_cod_municip);
    e.EnderEmit.xMun = emit_cidade;
    e.EnderEmit.UF = emit_uf;
    e.EnderEmit.cPais = 1058;
    e.EnderEmit.xPais = QStringLiteral("BRASIL");
    e.IEST.clear();
    // Only 1 and 2 are Simples Nacional; any other value counts as the normal regime.
    switch (emit_RegTrib) {
    case 1: e.CRT = TdznCRT::crtSimplesNacional; break;
    case 2: e.CRT = TdznCRT::crtSimplesExcessoReceita; break;
    default: e.CRT = TdznCRT::crtRegimeNormal; break;
    }

    // Consumer.
    TDest &d = n.Dest;
    d.CNPJCPF = dest_CNPJCPF;
    d.indIEDest = dfe::TpcnindIEDest::inNaoContribuinte;
    d.ISUF.clear();
    d.xNome = dest_Nome;
    d.EnderDest.fone.clear();
    d.EnderDest.xLgr = logradouro;
    d.EnderDest.nro = numero;
    d.EnderDest.xCpl = complemento;
    d.EnderDest.xBairro = bairro;
    // The address is optional, and inteiroObrigatorio would throw on an empty code.
    if (!cod_municipio.isEmpty())
        d.EnderDest.cMun = inteiroObrigatorio(cod_municipio);
    d.EnderDest.xMun = municipio;
    d.EnderDest.UF = estado;
    d.EnderDest.cPais = 1058;
    d.EnderDest.xPais = QStringLiteral("BRASIL");

    // Items.
    totalBCIcms = totalIcms = totalpis = totalcofins = Currency();
    // The sums were just set back to zero because the loop adds to members, which would otherwise
    // keep the amounts of an earlier call. Item numbers start at 1.
    int nItem = 0;
    for (const ProdutoNFCe &p : aProdutos) {
        TDetCollectionItem &det = n.Det.Add();
        TProd &pr = det.Prod;
        pr.nItem = ++nItem;
        pr.cProd = p.codigo;
        // An empty or invalid barcode is replaced by the literal that the NFC-e layout expects for
        // products without one, in both barcode fields.
        const QString gtin = platform::validaGTIN(p.EAN) ? p.EAN : QStringLiteral("SEM GTIN");
        pr.cEAN = gtin;
        pr.cEANTrib = gtin;
        pr.xProd = p.descricao;
        pr.NCM = p.NCM;
        pr.EXTIPI.clear();
        pr.CFOP = p.CFOP;
        pr.uCom = p.unidade;
        pr.uTrib = p.unidade;
        pr.qCom = p.quantidade;
        pr.qTrib = p.quantidade;
        // The unit price is derived from the line total, so that quantity times price leads back
        // to vProd: 3 x 3.3333333333 is 9.9999999999, which rounds to 10.00.
        pr.vUnCom = valorUnitario(p.total_item, p.quantidade);
        pr.vUnTrib = pr.vUnCom;
        pr.vProd = p.total_item;
        pr.vFrete = Currency();
        pr.vSeg = Currency();
        pr.vDesc = p.descto;
        pr.vOutro = p.outros;
        pr.CEST = p.CEST;
        pr.IndTot = TdznIndicadorTotal::itSomaTotalNFe;

        TImposto &imp = det.Imposto;
        bool ok = false;
        const int origem = p.ICMS_Origem.toInt(&ok);
        // The range check protects the cast to the enumeration below. As toInt ignores blanks
        // around the digits, the comparison with the trimmed text is what refuses " 0".
        if (!ok || origem < 0 || origem > 8 || p.ICMS_Origem.trimmed() != p.ICMS_Origem)
            throw FalhaNFCe(FalhaNFCe::AntesDoEnvio,
                            QStringLiteral("Origem do Produto não cadastrado [%1].").arg(p.ICMS_Origem));
        imp.ICMS.orig = static_cast<dfe::TdznOrigemMercadoria>(origem);
        // The two lists have no code in common, so exactly one of CST and CSOSN is filled.
        if (codigosCST().contains(p.ICMS_CSTCSOSN)) {
            imp.ICMS.CST = dfe::StrToCSTICMS(ok, p.ICMS_CSTCSOSN);
        } else if (codigosCSOSN().contains(p.ICMS_CSTCSOSN)) {
            imp.ICMS.CSOSN = dfe::StrToCSOSNIcms(ok, p.ICMS_CSTCSOSN);
        } else {
            throw FalhaNFCe(FalhaNFCe::AntesDoEnvio,
                            QStringLiteral("CST/CSOSN do Produto não cadastrado [%1].").arg(p.ICMS_CSTCSOSN));
        }
        imp.ICMS.pICMS = p.ICMS_Perc;
        imp.ICMS.pRedBC = p.ICMS_pRedBC;
        // An item without tax brings no base either, so the document's base adds up taxed items
        // only: a base of 50.00 with zero ICMS counts as zero.
        imp.ICMS.vBC = p.ICMS_Valor.isZero() ? Currency() : p.ICMS_vBC;
        imp.ICMS.vICMS = p.ICMS_Valor;
        // CST 51 without deferral: the operation's ICMS is the item's.
        imp.ICMS.vICMSOp = p.ICMS_Valor;
        imp.ICMS.pCredSN = p.ICMS_pCredSN;
        imp.ICMS.vCredICMSSN = p.ICMS_vCredICMSSN;
        totalBCIcms += imp.ICMS.vBC;
        totalIcms += p.ICMS_Valor;
        imp.ICMSUFDest = TICMSUFDest();

        // This check is the gate for the code: the ok set by the conversion on the next line is
        // not looked at afterwards. COFINS works the same way.
        exigeCodigo(codigosPISCOFINS(), p.PIS_CST, QStringLiteral("PIS CST"));
        imp.PIS.CST = dfe::StrToCSTPIS(ok, p.PIS_CST);
        imp.PIS.vBC = p.PIS_vBC;
        imp.PIS.pPIS = p.PIS_Perc;
        imp.PIS.qBCProd = p.PIS_qBC;
        imp.PIS.vPIS = p.PIS_Valor;
        imp.PIS.vAliqProd = p.PIS_vAliqProd;
        // Only the item's own PIS enters the total. The PISST amounts below are copied to the item
        // and not added, and the same goes for COFINSST.
        totalpis += p.PIS_Valor;
        imp.PISST.vBc = p.PISST_vBC;
        imp.PISST.pPis = p.PISST_Perc;
        imp.PISST.qBCProd = p.PISST_qBC;
        imp.PISST.vPIS = p.PISST_Valor;
        imp.PISST.vAliqProd = p.PISST_vAliqProd;

        exigeCodigo(codigosPISCOFINS(), p.COFINS_CST, QStringLiteral("COFINS CST"));
        imp.COFINS.CST = dfe::StrToCSTCOFINS(ok, p.COFINS_CST);
        imp.COFINS.vBC = p.COFINS_vBC;
        imp.COFINS.pCOFINS = p.COFINS_Perc;
        imp.COFINS.vCOFINS = p.COFINS_Valor;
        imp.COFINS.qBCProd = p.COFINS_qBC;
        imp.COFINS.vAliqProd = p.COFINS_vAliqProd;
        totalcofins += p.COFINS_Valor;
        imp.COFINSST.vBC = p.COFINSST_vBC;
        imp.COFINSST.pCOFINS = p.COFINSST_Perc;
        imp.COFINSST.vCOFINS = p.COFINSST_Valor;
        imp.COFINSST.qBCProd = p.COFINSST_qBC;
        imp.COFINSST.vAliqProd = p.COFINSST_vAliqProd;
        imp.vTotTrib = p.vTrib12741;
    }

    // Totals.
    auto &t = n.Total.ICMSTot;
    t.vBC = totalBCIcms;
    t.vICMS = totalIcms;
    t.vProd = TotalProdutos();
    // Discount and surcharge come from addTotais, while the items carry their own shares in descto
    // and outros. The caller has to keep those shares adding up to the same amounts, as
    // rateiaPorValor does with its remainder.
    t.vDesc = descSubtotal;
    t.vPIS = totalpis;
    t.vCOFINS = totalcofins;
    t.vOutro = acrescSubtotal;
    t.vNF = totalNota;
    t.vTotTrib = vLei12741;
    n.Transp.modFrete = TdznModalidadeFrete::mfSemFrete;

    // Payments as the closing recorded them; what they pay beyond the document is its change.
    for (const PagamentoNFCe &pg : aPagto) {
        TpagCollectionItem &item = n.pag.Add();
        item.tPag = formaDoCodigo(pg.formaPagto);
        item.vPag = pg.valor;
        // Codes 3 and 4 are the credit and debit cards, the two forms for which the integration
        // type is stated.
        if (pg.formaPagto == 3 || pg.formaPagto == 4)
            item.tpIntegra = dfe::TtpIntegra::tiPagNaoIntegrado;
        if (item.tPag == TdznFormaPagamento::fpOutro)
            item.xPag = kOutrasFormas;
    }
    const Currency pago = TotalPagamentos();
    // Payments stay at their full value: 50.00 paid for 47.30 gives a change of 2.70. When the
    // payments are below the total, the change is zero and not negative.
    n.pag.vTroco = pago > totalNota ? pago - totalNota : Currency();

    n.InfAdic.infCpl = infAdicCFe;
    n.InfAdic.infAdFisco.clear();

    // Technical responsible.
    if (ch::RESPTECCNPJ.ler().trimmed().size() > 5) {
        n.infRespTec.CNPJ = ch::RESPTECCNPJ.ler();
        n.infRespTec.xContato = ch::RESPTECCONTATO.ler();
        n.infRespTec.email = ch::RESPTECEMAIL.ler();
        n.infRespTec.fone = ch::RESPTECTELEFONE.ler();
    }
    if (ch::RESPTECIDCSRT.ler().trimmed().size() > 2)
        n.infRespTec.idCSRT = ch::RESPTECIDCSRT.ler().trimmed().toInt();

    // The document holds only the overall tax amount, vLei12741. Its federal, state and municipal
    // parts go straight to the renderer, when there is one.
    if (fiscal_print::TDAZuDFeDANFeReport *r = c.renderizador()) {
        r->vTribFed = vTribFed;
        r->vTribEst = vTribEst;
        r->vTribMun = vTribMun;
    }
    return nota;
}

void AutorizarNFCe::imprimir(int copias)
{
    TNFCe &c = *m_nfce;
    if (!c.renderizador())
        return;
    for (int i = 0; i < copias; ++i) {
        // The first copy that fails ends the printing without an error. When transmitir calls this
        // the document is already issued, and an exception would make the issue look failed.
        try {
            c.NotasFiscais().Imprimir();
        } catch (...) {
            return;
        }
    }
}

namespace {

// Transport failures in which the request never left this machine.
bool naoEnviado(int erroInterno)
{
    // Timeouts and errors while sending or receiving are left to the default, since the request
    // may have arrived by then. Add a code here only if it cannot occur after sending: transmitir
    // tells the caller on this basis that the document never left.
    switch (erroInterno) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_FAILED_INIT:
        return true;
    default:
        return false;
    }
}

} // namespace

void textoDoRetorno(TNFCe &c, int &codigoRetorno, QString &mensagem)
{
    nfe::TNFeRetRecepcao &ret = c.WebServices().Retorno();
    mensagem = QStringLiteral("Motivo: ") + ret.xMsg() + QStringLiteral("\r\nMensagem: ") + ret.xMsg() +
               QLatin1Char('(') + QString::number(ret.cMsg()) + QStringLiteral(")\r\nProtocolo: ") + ret.Protocolo();
    codigoRetorno = ret.cStat();
}

// Returns true or throws, never false. The message and the code are filled in both cases, so a
// caller that catches the exception can still read them.
bool AutorizarNFCe::transmitir(int &codigoRetorno, QString &mensagem, QString &Chave, QString &XML,
                               bool em_contingencia)
{
    using namespace nfe;
    mensagem = QStringLiteral("Erro desconhecido (Erro na função)");
    codigoRetorno = -1;
    TNFCe &c = *m_nfce;
    // Ends the success path and the failure path alike. Clearing the list invalidates nota, so it
    // has to follow the last use of it.
    auto fechamento = [&] {
        textoDoRetorno(c, codigoRetorno, mensagem);
        c.NotasFiscais().Clear();
    };
    try {
        NotaFiscal *nota = nullptr;
        // A document signed earlier is loaded instead of rebuilt. In normal issue it is not signed
        // again below, so a retry sends the same key and digest.
        if (!arquivoAssinado.isEmpty()) {
            c.NotasFiscais().Clear();
            if (!c.NotasFiscais().LoadFromFile(arquivoAssinado))
                throw FalhaNFCe(FalhaNFCe::AntesDoEnvio,
                                QStringLiteral("Não foi possível ler o documento assinado %1.").arg(arquivoAssinado));
            nota = &c.NotasFiscais()[0];
        } else {
            nota = &preencher(em_contingencia);
            c.NotasFiscais().GerarNFe();
        }
        const QString chave = nota->NumID();

        // Offline issue stops after signing and validating; nothing is sent in this call.
        if (em_contingencia) {
            try {
                c.NotasFiscais().Assinar();
                c.NotasFiscais().Validar();
            } catch (const FalhaNFCe &) {
                throw;
            } catch (const std::exception &e) {
                throw FalhaNFCe(FalhaNFCe::AntesDoEnvio, QString::fromUtf8(e.what()));
            }
        } else {
            try {
                if (arquivoAssinado.isEmpty()) {
                    // Signed and checked here, so that the document kept for a retry is the one sent.
                    c.NotasFiscais().Assinar();
                    c.NotasFiscais().Validar();
                }
                // The last step before the network. An exception thrown by this callback prevents
                // the sending and is reported as AntesDoEnvio.
                if (antesDeEnviar)
                    antesDeEnviar(chave);
            } catch (const FalhaNFCe &) {
                // Passed on unchanged, so that it keeps its own kind and text.
                throw;
            } catch (const core::DbError &e) {
                throw FalhaNFCe(FalhaNFCe::AntesDoEnvio, e.message());
            } catch (const std::exception &e) {
                throw FalhaNFCe(FalhaNFCe::AntesDoEnvio, QString::fromUtf8(e.what()));
            }
            try {
                executaForaDaJanela([&] { c.Enviar(QStringLiteral("1"), false, true, false); });
            } catch (const std::exception &e) {
                const QString texto = QString::fromUtf8(e.what());
                // An answer of the authority that is not an authorisation is a refusal, with the document's
                // status when it came, else the batch's.
                TNFeRecepcao &env = c.WebServices().Enviar();
                // Goes from the most specific status to the most general, with 0 meaning none
                // came. With 0 in the document, 204 in the synchronous answer and 104 for the
                // batch, cStat ends as 204.
                int cStat = nota->NFe().procNFe.cStat;
                if (cStat == 0)
                    cStat = env.NFeRetornoSincrono().protNFe.cStat;
                if (cStat == 0)
                    cStat = env.cStat();
                // A status that confirms the document, although Enviar threw, is no refusal and
                // goes on to the checks below.
                if (cStat != 0 && !TDAZuNFe::CstatConfirmada(cStat))
                    throw FalhaNFCe(FalhaNFCe::Recusa, texto, cStat);
                // Both conditions are needed: no HTTP status came back, and the transport error is
                // one that happens before the request goes out.
                if (c.SSL().HTTPResultCode() == 0 && naoEnviado(c.SSL().InternalErrorCode()))
                    throw FalhaNFCe(FalhaNFCe::AntesDoEnvio, texto);
                // What remains may have reached the authority. The caller must not treat it as
                // unsent; recuperar can ask whether the key was authorised.
                throw FalhaNFCe(FalhaNFCe::Desconhecido, texto);
            }
        }

        XML = nota->GerarXML();
        Chave = chave;
        // Called before printing and uploading, so the caller already has key and XML when those
        // slower steps run.
        if (aoEmitir)
            aoEmitir(Chave, XML);

        // Printing: without the question in contingency.
        if (em_contingencia || !bPergungarAntesImprimir ||
            (c.numero_vias_impressao > 0 && core::pergunta(QStringLiteral("Deseja imprimir NFCe"), QString())))
            imprimir(c.numero_vias_impressao);

        // The cloud copy of an authorised document; a failure is ignored.
        const AmbienteNFCe &amb = ambienteNFCe();
        if (core::RecProj().SincronizaNFCe && !em_contingencia && amb.servidorNuvem) {
            try {
                core::UploadXml(amb.servidorNuvem(), nota->NomeArq(), emit_CNPJ, Chave, QStringLiteral("65"),
                                QString::number(serie_nfce), QString::number(numero_nfce), totalNota.toString(2),
                                emit_CNPJ, nota->NFe().Ide.dEmi.toString(QStringLiteral("dd/MM/yyyy")));
            } catch (...) {
            }
        }
        fechamento();
        return true;
    } catch (...) {
        fechamento();
        throw;
    }
}

// Returns false, with the reason in mensagem, when the file already exists, when the authority
// does not confirm this key or when the digest differs. Number, series, moment, numeric code and
// items must be those of the original issue, or the rebuilt document will not match.
bool AutorizarNFCe::recuperar(int &codigoRetorno, QString &mensagem, QString &Chave, QString &XML,
                              QDateTime &dataEmitida)
{
    using namespace nfe;
    mensagem = QStringLiteral("Erro desconhecido (Erro na função)");
    codigoRetorno = -1;
    TNFCe &c = *m_nfce;
    // Always rebuilt as a normal issue. The type of emission is part of the access key, so a
    // document issued in contingency has another key than this one.
    NotaFiscal &nota = preencher(false);
    c.NotasFiscais().GerarNFe();
    const QString chave = nota.NumID();
    // A document file already there is never replaced by a rebuilt one.
    const QString arquivo = nota.CalcularNomeArquivoCompleto();
    if (QFile::exists(arquivo)) {
        mensagem = QStringLiteral("O arquivo XML desta NFC-e já existe e não foi substituído: ") + arquivo;
        c.NotasFiscais().Clear();
        return false;
    }
    // Signed and filed only once the authority holds this key authorised.
    c.Configuracoes().Arquivos().Salvar = false;
    // Signing comes before the query because it yields the digest that is compared with the
    // protocol's further down.
    c.NotasFiscais().Assinar();
    c.NotasFiscais().Validar();
    QString erro;
    try {
        executaForaDaJanela([&] { c.Consultar(); });
    } catch (const std::exception &e) {
        // The exception is only noted, because what decides is the status and key in the answer,
        // checked next.
        erro = QString::fromUtf8(e.what());
    }
    TNFeConsulta &con = c.WebServices().Consulta();
    codigoRetorno = con.cStat();
    // A confirmed status is not enough: the protocol must also name the key just rebuilt. The text
    // of a failed query takes precedence over the authority's reason.
    if (!TDAZuNFe::CstatConfirmada(con.cStat()) || con.protNFe().chNFe != chave) {
        mensagem = !erro.isEmpty() ? erro : QStringLiteral("%1 - %2").arg(con.cStat()).arg(con.XMotivo());
        c.NotasFiscais().Clear();
        return false;
    }
    // The authorised document itself, or nothing: a rebuilt one whose digest is not the protocol's differs from it.
    const QString digest = nota.NFe().signature.DigestValue, autorizado = con.protNFe().digVal;
    // Without a digest in the protocol there is nothing to compare, and the document goes on to be
    // filed.
    if (!autorizado.isEmpty() && digest.compare(autorizado, Qt::CaseInsensitive) != 0) {
        mensagem = textoDocumentoReconstruidoDifere(chave);
        c.NotasFiscais().Clear();
        return false;
    }
    c.Configuracoes().Arquivos().Salvar = true;
    // Looked up again because events kept being handled during the query, so the file may have
    // appeared since the first check.
    if (!QFile::exists(arquivo))
        nota.GravarXML();
    XML = nota.GerarXML();
    Chave = chave;
    // Taken from the document, so it is in the zone of the issuer's state.
    dataEmitida = nota.NFe().Ide.dEmi;
    const AmbienteNFCe &amb = ambienteNFCe();
    if (core::RecProj().SincronizaNFCe && amb.servidorNuvem) {
        // The document is already filed, so a failed upload does not change the result.
        try {
            core::UploadXml(amb.servidorNuvem(), nota.NomeArq(), emit_CNPJ, Chave, QStringLiteral("65"),
                            QString::number(serie_nfce), QString::number(numero_nfce), totalNota.toString(2), emit_CNPJ,
                            nota.NFe().Ide.dEmi.toString(QStringLiteral("dd/MM/yyyy")));
        } catch (...) {
        }
    }
    mensagem = con.XMotivo();
    // Cleared last, since the calls above still read from nota.
    c.NotasFiscais().Clear();
    return true;
}

} // namespace fiscal
