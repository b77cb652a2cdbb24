/*
 * Turns a CF-e, or a cancelled one with its cancellation document, into tagged text in the POS
 * driver's buffer and has the driver print it. Each non-stream print first lets the base class
 * take the documents and set the layout, then activates the driver, runs the section writers in
 * paper order and prints. The writers share only that buffer and the base class's documents, so
 * call order is paper order, and a font tag left open by one line can govern the next. When page
 * mode is available and the settings ask for it, logo and QR code go beside text, and consumer and
 * SAT data move from their own lines into the text beside the QR code.
 */
#include "fiscal_print/TDAZuSATExtratoESCPOS.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/dznConversao.h"
#include "platform/DAZuPosPrinter.h"
#include "platform/DAZuUtil.h"
#include "sat/DAZuSATConfig.h"
#include "sat/dznCFe.h"
#include "sat/dznCFeCanc.h"

#include <cmath>

namespace fiscal_print {

using core::Currency;
using platform::FormatDecimalBr;
using platform::PadRight;
using platform::PadSpace;
using platform::QuebraLinhas;
using sat::dznCFe::TCFe;
using sat::dznCFeCanc::TCFeCanc;

namespace {

const QString kStream = QStringLiteral("Este componente de impressão não da suporte a impressão em Stream");

// The raw value is passed as an integer with four implied decimals, so 12.50 travels as 125000. A
// mask such as "-,0.00" supplies the sign itself, so callers using one pass a positive amount.
QString money(Currency v, const QString &mascara = QStringLiteral(",0.00"))
{
    return FormatDecimalBr(v.raw(), 4, mascara);
}

QString quando(const QDateTime &dh)
{
    return dh.toString(QStringLiteral("dd/MM/yyyy - HH:mm:ss"));
}

// Counts line breaks plus one, so empty text is one line and a trailing break adds another.
// Heights are derived from this, so the text must already be wrapped.
int contarLinhas(const QString &texto)
{
    return int(texto.count(QLatin1Char('\n'))) + 1;
}

// The page-mode area beside the logo and the QR code.
constexpr int kEsquerdaLateral = 290;
// The image gets the first 290 units and the text the next 325, so a side-by-side block spans 615
// units.
constexpr int kLarguraLateral = 325;

// Runs a print; on failure the lines it added are taken out of the driver's buffer again, so that
// half a receipt never prints in front of the next one.
template <class F>
void semSobras(QStringList &buffer, F &&imprimir)
{
    // Lines queued before this print are not ours and must survive a failure, so only the size is
    // remembered.
    const qsizetype antes = buffer.size();
    try {
        imprimir();
    } catch (...) {
        // With 5 lines before and 12 at the failure, the last 7 go. The test matters when the
        // buffer has become shorter in the meantime: resizing would then add empty lines.
        if (buffer.size() > antes)
            buffer.resize(antes);
        // The caller still gets the original error; only the buffer is put right here.
        throw;
    }
}

} // namespace

TDAZuSATExtratoESCPOS::TDAZuSATExtratoESCPOS() = default;
TDAZuSATExtratoESCPOS::~TDAZuSATExtratoESCPOS() = default;

// The link can become empty when the driver is destroyed, so it is checked at each access and an
// empty one raises an error instead of being dereferenced.
platform::TDAZuPosPrinter &TDAZuSATExtratoESCPOS::impressora() const
{
    if (!m_posPrinter)
        throw sat::EDAZuSATErro(QStringLiteral("Componente PosPrinter não associado"));
    return *m_posPrinter.get();
}

void TDAZuSATExtratoESCPOS::AtivarPosPrinter()
{
    impressora().Ativar();
}

// The text argument is empty because the whole receipt is already in the buffer. This has to be
// the last step of a print, after the closing tags.
void TDAZuSATExtratoESCPOS::ImprimirCopias()
{
    impressora().Imprimir(QString(), false, true, true, NumCopias());
}

// Adds one buffer entry, which may itself hold several paper lines when the text was wrapped.
// Nothing reaches the printer yet.
void TDAZuSATExtratoESCPOS::linha(const QString &texto)
{
    impressora().Buffer.append(texto);
}

// Also decides where consumer and SAT data are written. Header, notes, footer and cancellation
// data each ask again, so the settings and the driver must not change during a print, or those
// data could appear twice or not at all.
bool TDAZuSATExtratoESCPOS::SuportaQRCodeLateral() const
{
    return ImprimeQRCode && ImprimeQRCodeLateral && !impressora().TagsNaoSuportadas().contains(QStringLiteral("<mp>"));
}

int TDAZuSATExtratoESCPOS::ColunasLaterais() const
{
    const auto &p = impressora();
    // Measured in the condensed font because the side text is written after a <c> tag.
    const int cabem = p.ColunasNaLargura(p.LarguraRegiao(kEsquerdaLateral, kLarguraLateral),
                                         platform::TDAZuPosEstadoFonte{.condensado = true});
    // With 64 condensed columns the half is 32 less 2, so 30; if the area holds only 27, then 27
    // is used.
    return qMin(p.ColunasFonteCondensada() / 2 - 2, cabem);
}

// The driver's own setting to ignore the logo overrides this class's ImprimeLogoLateral. When this
// is false the header falls back to a centred layout.
bool TDAZuSATExtratoESCPOS::SuportaLogoLateral() const
{
    const auto &p = impressora();
    return !p.ConfigLogo.IgnorarLogo && ImprimeLogoLateral && !p.TagsNaoSuportadas().contains(QStringLiteral("<mp>"));
}

QString TDAZuSATExtratoESCPOS::SerialSAT(int nserie) const
{
    return FormatDecimalBr(nserie, 0, QStringLiteral("000,000,000"));
}

// Each optional part brings its own separator, so a missing one leaves no double gap: "Rua A",
// "10", no complement and "Centro" give "Rua A, 10 Centro ", and then the city follows. The state
// comes from the document's cUF, not from the address.
QString TDAZuSATExtratoESCPOS::LinhaEnderecoEmissor() const
{
    const auto &e = CFe()->Emit.EnderEmit;
    QString r = e.xLgr.trimmed();
    if (!e.nro.trimmed().isEmpty())
        r += QStringLiteral(", ") + e.nro.trimmed();
    r += QLatin1Char(' ');
    if (!e.xCpl.trimmed().isEmpty())
        r += e.xCpl.trimmed() + QLatin1Char(' ');
    if (!e.xBairro.trimmed().isEmpty())
        r += e.xBairro.trimmed() + QLatin1Char(' ');
    r += e.xMun.trimmed() + QLatin1Char('-') + dfe::CUFtoUF(CFe()->ide.cUF) + QLatin1Char(' ') + platform::FormatarCEP(e.CEP);
    return r;
}

QString TDAZuSATExtratoESCPOS::ComandosQRCode(const QString &dados) const
{
    return QStringLiteral("<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode>") + dados +
           QStringLiteral("</qrcode>");
}

// A document must have been taken first. For a cancellation outside the test environment the
// cancellation document is read too, since it supplies the extract number.
void TDAZuSATExtratoESCPOS::GerarCabecalho(bool cancelamento)
{
    auto &p = impressora();
    const TCFe &cfe = *CFe();
    const int cc = p.ColunasFonteCondensada();
    if (SuportaLogoLateral()) {
        const int metade = ColunasLaterais();
        QString texto;
        if (!cfe.Emit.xFant.trimmed().isEmpty())
            texto = cfe.Emit.xFant + QLatin1Char('\n');
        texto += cfe.Emit.xNome + QLatin1Char('\n') + LinhaEnderecoEmissor();
        // Wrapping comes before the bold tags, which would otherwise count as columns, and before
        // the line count that sets the height.
        texto = QuebraLinhas(texto, metade);
        // The trade name is put in bold, or the company name when there is no trade name.
        const QString destaque = cfe.Emit.xFant.trimmed().isEmpty() ? cfe.Emit.xNome : cfe.Emit.xFant;
        texto = AplicarAtributoTexto(texto, destaque, QStringLiteral("<n>"));
        const int linhas = contarLinhas(texto);
        // Both regions share this height. It never drops below 230, so a short address still
        // leaves room for the logo; a text 300 high makes it 300.
        const int altura = qMax(230, p.CalcularAlturaTexto(linhas));
        // Moves the logo down by one break fewer than the text has lines: five lines give four
        // breaks.
        const QString avancos = AjusteDeAlturaLogoLateral ? QString(linhas - 1, QLatin1Char('\n')) : QString();
        // Opens page mode, which the next entry closes. The two belong together, so nothing may be
        // queued between them.
        linha(QStringLiteral("</zera><mp>") + p.ConfigurarRegiaoModoPagina(0, 0, altura, kEsquerdaLateral) + avancos +
              QStringLiteral("</logo>"));
        linha(p.ConfigurarRegiaoModoPagina(kEsquerdaLateral, 0, altura, kLarguraLateral) + QStringLiteral("</ae><c>") +
              texto + QStringLiteral("</mp>"));
    } else {
        linha(QStringLiteral("</zera></ce></logo>"));
        linha(QStringLiteral("<n>") + cfe.Emit.xFant + QStringLiteral("</n>"));
        // The condensed font stays on for the address below, which is wrapped to the condensed
        // width.
        linha(QStringLiteral("<c>") + cfe.Emit.xNome);
        linha(QuebraLinhas(LinhaEnderecoEmissor(), cc));
    }

    QString doc = QStringLiteral("</ce><c>CNPJ:") + platform::FormatarCNPJ(cfe.Emit.CNPJ) + QStringLiteral(" IE:") +
                  cfe.Emit.IE.trimmed();
    // A municipal registration of "0" is treated as absent.
    const QString im = cfe.Emit.IM.trimmed();
    if (!im.isEmpty() && im != QLatin1String("0"))
        doc += QStringLiteral(" IM:") + im;
    linha(doc);

    // Test documents show 000000 instead of their number. Others are padded to six digits, so 1234
    // becomes 001234, and a cancellation shows the number of the cancellation document rather than
    // that of the sale.
    QString numero;
    if (cfe.ide.tpAmb == dfe::TdznTipoAmbiente::taHomologacao)
        numero = QStringLiteral("000000");
    else
        numero = QString::number(cancelamento ? CFeCanc()->ide.nCFe : cfe.ide.nCFe).rightJustified(6, QLatin1Char('0'));
    linha(QStringLiteral("</ce><c><n>EXTRATO No. <e>") + numero + QStringLiteral("</e>") +
          QStringLiteral(" do CUPOM FISCAL ELETRÔNICO - SAT</n>"));

    if (cancelamento) {
        linha(QStringLiteral("</ce></fn><n>CANCELAMENTO</n>"));
        linha(QStringLiteral("<c><n>DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO</n>"));
    }
    if (cfe.ide.tpAmb == dfe::TdznTipoAmbiente::taHomologacao) {
        linha(QStringLiteral("</ce></fn>"));
        linha(QStringLiteral(" = T E S T E ="));
        linha(QStringLiteral(" "));
        for (int i = 0; i < 3; ++i)
            linha(QString(p.ColunasFonteNormal(), QLatin1Char('>')));
        linha(QStringLiteral(" "));
    }
    // With the QR code at the side, GerarRodape prints the consumer there, so this block would
    // repeat it.
    if (!SuportaQRCodeLateral()) {
        const QString documento = cfe.Dest.CNPJCPF.trimmed();
        bool impresso = false;
        if (ImprimeCPFNaoInformado || !documento.isEmpty()) {
            linha(QStringLiteral("</ae><c></linha_simples>"));
            linha(QStringLiteral("CPF/CNPJ do Consumidor: ") +
                  (documento.isEmpty() ? QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO")
                                       : platform::FormatarCNPJouCPF(documento)));
            impresso = true;
        }
        if (!cfe.Dest.xNome.trimmed().isEmpty()) {
            linha(QuebraLinhas(QStringLiteral("Razão Social/Nome: ") + cfe.Dest.xNome, p.ColunasFonteCondensada()));
            impresso = true;
        }
        // The closing rule separates the consumer from what follows, so it is left out when
        // nothing was printed above it.
        if (impresso && !cancelamento)
            linha(QStringLiteral("</linha_simples>"));
    }
}

void TDAZuSATExtratoESCPOS::GerarItens()
{
    auto &p = impressora();
    const TCFe &cfe = *CFe();
    const int cc = p.ColunasFonteCondensada();
    // The bars mark where PadSpace puts the filling that stretches the heading to the full width.
    linha(QStringLiteral("</ae><c>") + PadSpace(QStringLiteral("#|COD|DESC|QTD|UN|VL UN R$|(VL TR R$)*|VL ITEM R$"), cc));
    linha(QStringLiteral("</linha_simples>"));

    const int total = cfe.Det.Count();
    for (int i = 0; i < total; ++i) {
        const auto &item = cfe.Det.Items(i);
        const auto &prod = item.Prod;
        const QString numero = QString::number(item.nItem).rightJustified(3, QLatin1Char('0'));
        const QString codigo = (ImprimeCodigoEan && !prod.cEAN.trimmed().isEmpty()) ? prod.cEAN.trimmed() : prod.cProd.trimmed();
        const QString descricao = prod.xProd.trimmed();
        const QString quantidade = FormatarQuantidadeItem(prod.qCom, CasasDecimais().MaskqCom);
        const QString unidade = prod.uCom.trimmed();
        const QString unitario = UnitarioDoItem(prod);
        // Both forms begin and end with a space, so the item value stays apart from the unit price
        // whether or not there is a tax amount.
        const QString tributos = item.Imposto.vItem12741 > Currency()
                                     ? QStringLiteral(" (") + money(item.Imposto.vItem12741) + QStringLiteral(") ")
                                     : QStringLiteral(" ");
        const QString valor = money(prod.vProd);

        if (ImprimeEmUmaLinha) {
            QString modelo = numero + QLatin1Char(' ') + codigo + QLatin1Char(' ') + QStringLiteral("[DesProd] ") +
                             quantidade + QLatin1Char(' ') + unidade + QStringLiteral(" X ") + unitario + tributos + valor;
            // The description gets whatever the other fields leave. The placeholder's own 9
            // characters are counted in the model, so they are added back: with 64 columns and a
            // model of 50, the rest takes 41 and the description 23.
            const int largura = cc - int(modelo.size()) + 9;
            modelo.replace(QStringLiteral("[DesProd]"), PadRight(descricao, largura));
            linha(QStringLiteral("</ae><c>") + modelo);
        } else {
            linha(QStringLiteral("</ae><c>") + QuebraLinhas(numero + QLatin1Char(' ') + codigo + QLatin1Char(' ') + descricao, cc));
            QString segunda;
            // Wider paper uses fixed columns, 38 characters up to the bar (15 + 1 + 6 + 3 + 13),
            // so quantities and prices line up between items. Narrow paper has no room for that
            // and spreads the fields instead.
            if (cc < 48)
                segunda = quantidade + QLatin1Char('|') + unidade + QStringLiteral(" X ") + unitario + QLatin1Char('|') +
                          tributos + valor;
            else
                segunda = PadRight(quantidade, 15) + QLatin1Char(' ') + PadRight(unidade, 6) + QStringLiteral(" X ") +
                          PadRight(unitario, 13) + QLatin1Char('|') + tributos + valor;
            linha(QStringLiteral("</ae><c>") + PadSpace(segunda, cc));
        }

        bool ajustes = false;
        // Records that the item had an adjustment line, which decides on the blank line after it.
        auto ajuste = [&](const QString &rotulo, const QString &texto) {
            linha(QStringLiteral("</ae><c>") + PadSpace(rotulo + QLatin1Char('|') + texto, cc));
            ajustes = true;
        };
        if (ImprimeDescAcrescItem) {
            if (prod.vDesc > Currency())
                ajuste(QStringLiteral("desconto sobre item"), money(prod.vDesc, QStringLiteral("-,0.00")));
            if (prod.vOutro > Currency())
                ajuste(QStringLiteral("acréscimo sobre item"), money(prod.vOutro, QStringLiteral("+,0.00")));
            if (prod.vRatDesc > Currency())
                ajuste(QStringLiteral("rateio de desconto sobre subtotal"), money(prod.vRatDesc, QStringLiteral("-,0.00")));
            if (prod.vRatAcr > Currency())
                ajuste(QStringLiteral("rateio de acréscimo sobre subtotal"), money(prod.vRatAcr, QStringLiteral("+,0.00")));
        }
        // Not governed by ImprimeDescAcrescItem: a deduction is shown together with the base it
        // leads to even when discounts and surcharges are hidden.
        if (item.Imposto.ISSQN.vDeducISSQN > Currency()) {
            ajuste(QStringLiteral("dedução para ISSQN"), money(item.Imposto.ISSQN.vDeducISSQN, QStringLiteral("-,0.00")));
            ajuste(QStringLiteral("base de cálculo ISSQN"), money(item.Imposto.ISSQN.vBC));
        }
        // Sets an item with adjustments apart from the next one; the last item needs no gap.
        if (ajustes && i < total - 1)
            linha(QStringLiteral(" "));
    }
}

void TDAZuSATExtratoESCPOS::GerarTotais(bool cancelamento)
{
    auto &p = impressora();
    const TCFe &cfe = *CFe();
    // A cancellation shows only the total of the cancelled sale, without its breakdown.
    if (cancelamento) {
        linha(QStringLiteral("</ae></fn><n>TOTAL R$</n> ") + money(cfe.Total.vCFe));
        return;
    }
    const int cc = p.ColunasFonteCondensada();
    const auto &tot = cfe.Total;
    linha(QStringLiteral("</ae><c> "));
    // Item surcharges and discounts are netted: 2.00 of surcharge and 5.00 of discount give -3.00,
    // printed as one line. Equal amounts cancel out and print no line.
    const Currency diferenca = tot.ICMSTot.vOutro - tot.ICMSTot.vDesc;
    // The gross total is worth printing only when some adjustment may separate it from the final
    // total.
    if (!diferenca.isZero() || !tot.DescAcrEntr.vDescSubtot.isZero() || !tot.DescAcrEntr.vAcresSubtot.isZero())
        linha(PadSpace(QStringLiteral("Total Bruto de Itens|") + money(tot.ICMSTot.vProd), cc));
    if (!diferenca.isZero()) {
        // The mask writes the sign, so the amount is made positive first; otherwise a negative
        // would carry two signs.
        const bool negativo = diferenca < Currency();
        linha(PadSpace(QStringLiteral("Total de descontos/acréscimos sobre item|") +
                           money(negativo ? -diferenca : diferenca,
                                 negativo ? QStringLiteral("-,0.00") : QStringLiteral("+,0.00")),
                       cc));
    }
    if (tot.DescAcrEntr.vDescSubtot > Currency())
        linha(PadSpace(QStringLiteral("Desconto sobre subtotal|") + money(tot.DescAcrEntr.vDescSubtot, QStringLiteral("-,0.00")), cc));
    if (tot.DescAcrEntr.vAcresSubtot > Currency())
        linha(PadSpace(QStringLiteral("Acréscimo sobre subtotal|") + money(tot.DescAcrEntr.vAcresSubtot, QStringLiteral("+,0.00")), cc));
    // Expanded letters are wider, so the line is filled to the smaller expanded column count.
    linha(QStringLiteral("</ae></fn><e>") + PadSpace(QStringLiteral("TOTAL R$|") + money(tot.vCFe), p.ColunasFonteExpandida()) +
          QStringLiteral("</e>"));
}

void TDAZuSATExtratoESCPOS::GerarPagamentos()
{
    auto &p = impressora();
    const TCFe &cfe = *CFe();
    const int n = p.ColunasFonteNormal();
    linha(QStringLiteral("</ae></fn> "));
    for (int i = 0; i < cfe.Pagto.Count(); ++i) {
        const auto &mp = cfe.Pagto.Items(i);
        linha(PadSpace(dfe::CodigoMPToDescricao(mp.cMP) + QLatin1Char('|') + money(mp.vMP), n));
    }
    if (cfe.Pagto.vTroco > Currency())
        linha(PadSpace(QStringLiteral("Troco R$|") + money(cfe.Pagto.vTroco), n));
}

void TDAZuSATExtratoESCPOS::GerarObsFisco()
{
    const TCFe &cfe = *CFe();
    const int cc = impressora().ColunasFonteCondensada();
    const bool simples = cfe.Emit.cRegTrib == dfe::TdznRegTrib::RTSimplesNacional;
    // Leaves before the blank line is queued, so an empty section takes no paper. A Simples
    // Nacional issuer gets its note even without any tax authority remarks.
    if (cfe.obsFisco.Count() == 0 && !simples)
        return;
    linha(QStringLiteral("</ae><c> "));
    if (simples)
        linha(QuebraLinhas(QStringLiteral("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional"), cc));
    for (int i = 0; i < cfe.obsFisco.Count(); ++i) {
        const auto &o = cfe.obsFisco.Items(i);
        linha(QuebraLinhas(o.xCampo + QLatin1Char('-') + o.xTexto, cc));
    }
}

void TDAZuSATExtratoESCPOS::GerarDadosEntrega()
{
    const auto &e = CFe()->Entrega;
    // The state is not tested, so an address holding nothing but a state prints no section.
    if (e.xLgr.trimmed().isEmpty() && e.nro.trimmed().isEmpty() && e.xCpl.trimmed().isEmpty() &&
        e.xBairro.trimmed().isEmpty() && e.xMun.trimmed().isEmpty())
        return;
    const QString titulo = QStringLiteral("ENDEREÇO DE ENTREGA:");
    QString texto = titulo + QLatin1Char(' ') + e.xLgr.trimmed() + QLatin1Char(' ');
    if (!e.nro.trimmed().isEmpty())
        texto += QStringLiteral(", ") + e.nro.trimmed();
    texto += QLatin1Char(' ');
    if (!e.xCpl.trimmed().isEmpty())
        texto += e.xCpl.trimmed() + QLatin1Char(' ');
    if (!e.xBairro.trimmed().isEmpty())
        texto += e.xBairro.trimmed() + QLatin1Char(' ');
    texto += e.xMun.trimmed() + QLatin1Char('-') + e.UF;
    // The title is made bold after wrapping so that the tags do not use up columns.
    texto = AplicarAtributoTexto(QuebraLinhas(texto, impressora().ColunasFonteCondensada()), titulo, QStringLiteral("<n>"));
    linha(QStringLiteral("</ae><c> "));
    linha(texto);
}

void TDAZuSATExtratoESCPOS::GerarObsContribuinte(bool resumido)
{
    const TCFe &cfe = *CFe();
    const int cc = impressora().ColunasFonteCondensada();
    const QString infCpl = cfe.InfAdic.infCpl.trimmed();
    // The tax message needs both the setting and a positive total, so a zero amount is not
    // announced.
    const bool olho = ImprimeMsgOlhoNoImposto && cfe.Total.vCFeLei12741 > Currency();
    if (infCpl.isEmpty() && !olho)
        return;
    linha(QStringLiteral("</ae></fn> "));
    linha(QStringLiteral("OBSERVAÇÕES DO CONTRIBUINTE"));
    if (!infCpl.isEmpty()) {
        // replace() edits in place, hence the copy. Semicolons become line breaks: "a;b" prints as
        // two lines.
        QString t = infCpl;
        linha(QStringLiteral("<c>") + QuebraLinhas(t.replace(QLatin1Char(';'), QLatin1Char('\n')), cc));
    }
    // Explains the asterisk in the item heading, so the summary, which has no items, omits it.
    // With a side QR code GerarRodape places this note.
    if (!resumido && !SuportaQRCodeLateral())
        linha(QStringLiteral("<c>*Valor aproximado dos tributos do item"));
    if (olho) {
        linha(QStringLiteral("<c>") + PadSpace(QStringLiteral("Valor aproximado dos tributos deste cupom R$|<n>") +
                                                   money(cfe.Total.vCFeLei12741) + QStringLiteral("</n>"),
                                               cc));
        linha(QStringLiteral("(conforme Lei Fed. 12.741/2012)"));
    }
}

// The key's bar code: one when it fits the paper at a module width of 2 or more (unless always in two), else
// two halves when each fits; none when not even the halves fit.
void TDAZuSATExtratoESCPOS::GerarChaveBarras(const QString &id)
{
    auto &p = impressora();
    // Code 128 C packs two digits per symbol, so a 44-digit key needs about half the width. Plain
    // Code 128 is the fallback when the driver lacks that tag.
    const bool c128c = !p.TagsNaoSuportadas().contains(QStringLiteral("<code128c>"));
    const QString tag = c128c ? QStringLiteral("code128c") : QStringLiteral("code128");
    const auto tipo = c128c ? platform::TDAZuPosTipoBarras::Code128C : platform::TDAZuPosTipoBarras::Code128;
    auto cabe = [&](const QString &dados) { return p.ModuloCodigoBarras(tipo, dados, p.LarguraImpressao()) > 0; };
    QStringList partes;
    // rAuto and rSim act alike here: one code if it fits, else halves. rNao goes straight to the
    // halves even on wide paper. A half has 22 digits, an even count, as set C's digit pairs
    // require.
    if (ImprimeChaveEmUmaLinha != TAutoSimNao::rNao && cabe(id))
        partes << id;
    else if (cabe(id.mid(0, 22)) && cabe(id.mid(22, 22)))
        partes << id.mid(0, 22) << id.mid(22, 22);
    // With no parts nothing is queued; the callers have already printed the key as text.
    for (const QString &dados : partes)
        linha(QLatin1Char('<') + tag + QLatin1Char('>') + dados + QStringLiteral("</") + tag + QLatin1Char('>'));
}

// The text must arrive wrapped and tagged, because its lines are only counted here.
void TDAZuSATExtratoESCPOS::GerarQRCodeLateral(const QString &dados, const QString &texto)
{
    auto &p = impressora();
    const int alturaQR = p.CalcularAlturaQRCodeAlfaNumM(dados);
    const int altura = qMax(alturaQR, p.CalcularAlturaTexto(contarLinhas(texto)));
    // Shifts the code towards the middle of its area, using half its height as the measure: a
    // height of 300 gives (290 - 150) / 2 = 70, leaving a region 220 wide. The lower limit of 0
    // keeps a very tall code from getting a negative position.
    const int esquerda = qMax(0, kEsquerdaLateral - alturaQR / 2) / 2;
    linha(QStringLiteral("<mp>") + p.ConfigurarRegiaoModoPagina(esquerda, 0, altura, kEsquerdaLateral - esquerda) +
          ComandosQRCode(dados));
    linha(p.ConfigurarRegiaoModoPagina(kEsquerdaLateral, 0, altura, kLarguraLateral) + QStringLiteral("</ce><c>") + texto +
          QStringLiteral("</mp>"));
}

// On a cancellation this prints the key and QR code of the cancelled sale; GerarDadosCancelamento
// then adds those of the cancellation itself.
void TDAZuSATExtratoESCPOS::GerarRodape(bool cancelamento)
{
    auto &p = impressora();
    const TCFe &cfe = *CFe();
    const int cc = p.ColunasFonteCondensada();
    const bool lateral = SuportaQRCodeLateral();
    if (lateral) {
        linha(QStringLiteral(" "));
    } else {
        if (!cancelamento)
            linha(QStringLiteral("</fn></linha_simples>"));
        linha(QStringLiteral("</ce></fn>SAT No. <n>") + SerialSAT(cfe.ide.nserieSAT) + QStringLiteral("</n>"));
        linha(quando(cfe.ide.dhEmi()));
    }

    const QString id = cfe.infCFe.ID;
    QString chave = dfe::FormatarChaveAcesso(id);
    if (cc < chave.size())
        chave = id;
    // Third choice for the key. Spaced in groups it takes 54 columns and plain 44, so 64 columns
    // show it spaced, 48 plain, and 42 as two lines of 22.
    if (cc < chave.size()) {
        linha(id.mid(0, 22));
        linha(id.mid(22, 22));
    } else {
        linha(QStringLiteral("</ce><c>") + chave);
    }
    GerarChaveBarras(id);

    // The application message goes with the QR code, so it is skipped too.
    if (!ImprimeQRCode)
        return;
    const QString dados = CalcularConteudoQRCode(id, cfe.ide.dhEmi(), cfe.Total.vCFe, cfe.Dest.CNPJCPF,
                                                 cfe.ide.assinaturaQRCODE);
    if (lateral) {
        const QString documento = cfe.Dest.CNPJCPF.trimmed();
        QString nome = cfe.Dest.xNome.trimmed();
        // The placeholder takes the name's position, and only when there is neither a name nor a
        // document number.
        if (nome.isEmpty() && ImprimeCPFNaoInformado && cfe.Dest.CNPJCPF.isEmpty())
            nome = QStringLiteral("NÃO IDENTIFICADO");
        QString texto;
        if (!documento.isEmpty() || !nome.isEmpty()) {
            texto = QStringLiteral("Consumidor:") + QLatin1Char(' ') + platform::FormatarCNPJouCPF(documento) +
                    (!documento.isEmpty() && !nome.isEmpty() ? QStringLiteral(" - ") : QString()) + nome + QLatin1Char('\n');
        }
        texto += QStringLiteral("No.Série do SAT:") + SerialSAT(cfe.ide.nserieSAT) + QLatin1Char('\n') +
                 quando(cfe.ide.dhEmi()) + QLatin1Char('\n');
        if (!MsgAppQRCode.isEmpty())
            texto += QLatin1Char('\n') + MsgAppQRCode + QLatin1Char('\n');
        if (!cancelamento && ImprimeMsgOlhoNoImposto)
            texto += QStringLiteral("\n*Valor aproximado dos tributos do item");
        // Wrap first, then tag, then measure in GerarQRCodeLateral: tags added earlier would
        // shorten the lines.
        texto = QuebraLinhas(texto, ColunasLaterais());
        texto = AplicarAtributoTexto(texto, QStringLiteral("Consumidor:"), QStringLiteral("<n>"));
        texto = AplicarAtributoTexto(texto, QStringLiteral("No.Série do SAT:"), QStringLiteral("<n>"));
        GerarQRCodeLateral(dados, texto);
    } else {
        linha(ComandosQRCode(dados));
        // On a cancellation the message waits for GerarDadosCancelamento, so in this stacked
        // layout it prints once, under the last QR code.
        if (!cancelamento && !MsgAppQRCode.isEmpty())
            linha(QStringLiteral("</ce><c>") + QuebraLinhas(MsgAppQRCode, cc));
    }
}

// Needs the cancellation document. Number, date, key, total and signature all come from it, not
// from the sale.
void TDAZuSATExtratoESCPOS::GerarDadosCancelamento()
{
    auto &p = impressora();
    const TCFeCanc &canc = *CFeCanc();
    const int cc = p.ColunasFonteCondensada();
    const bool lateral = SuportaQRCodeLateral();
    linha(QStringLiteral("</fn></linha_simples>"));
    linha(QStringLiteral("</ce><n>DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO</n>"));
    if (!lateral) {
        linha(QStringLiteral("SAT No. <n>") + SerialSAT(canc.ide.nserieSAT) + QStringLiteral("</n>"));
        linha(quando(QDateTime(canc.ide.dEmi(), canc.ide.hEmi())));
    }
    const QString id = canc.infCFe.ID;
    QString chave = dfe::FormatarChaveAcesso(id);
    // 44 digits plus 10 gaps make 54 columns; narrower paper gets the key without gaps.
    if (cc < 54)
        chave = id;
    linha(QStringLiteral("<c>") + chave);
    GerarChaveBarras(id);

    if (!ImprimeQRCode)
        return;
    const QString dados = CalcularConteudoQRCode(id, QDateTime(canc.ide.dEmi(), canc.ide.hEmi()), canc.Total.vCFe, canc.Dest.CNPJCPF,
                                                 canc.ide.assinaturaQRCODE);
    if (lateral) {
        QString texto = QStringLiteral("No.Série do SAT:") + SerialSAT(canc.ide.nserieSAT) + QLatin1Char('\n') +
                        quando(QDateTime(canc.ide.dEmi(), canc.ide.hEmi()));
        texto = AplicarAtributoTexto(QuebraLinhas(texto, ColunasLaterais()), QStringLiteral("No.Série do SAT:"),
                                     QStringLiteral("<n>"));
        GerarQRCodeLateral(dados, texto);
    } else {
        linha(ComandosQRCode(dados));
        if (!MsgAppQRCode.isEmpty())
            linha(QStringLiteral("</ce><c>") + QuebraLinhas(MsgAppQRCode, cc));
    }
}

void TDAZuSATExtratoESCPOS::GerarFechamento()
{
    auto &p = impressora();
    // Either text alone is printed without the dash; a name of blanks counts as missing once
    // trimmed.
    if (!Sistema.isEmpty() || !Site.isEmpty()) {
        linha(QStringLiteral("</linha_simples>"));
        QString texto = Sistema.trimmed();
        if (!Site.isEmpty()) {
            if (!texto.isEmpty())
                texto += QStringLiteral(" - ");
            texto += Site;
        }
        linha(QStringLiteral("</ce><c>") + QuebraLinhas(texto, p.ColunasFonteCondensada()));
    }
    // Without a cutter the paper is fed on instead, so the end of the receipt can be torn off.
    linha(p.CortaPapel() ? QStringLiteral("</corte>") : QStringLiteral("</pular_linhas>"));
    linha(QStringLiteral("</reset>"));
}

// The base call comes first because the writers dereference the document it takes. Activation
// comes before the buffer is measured, so a failure in either leaves no receipt lines behind.
void TDAZuSATExtratoESCPOS::ImprimirExtrato(TCFe *ACFe)
{
    TDAZuSATExtratoClass::ImprimirExtrato(ACFe);
    AtivarPosPrinter();
    semSobras(impressora().Buffer, [&] {
        GerarCabecalho(false);
        GerarItens();
        GerarTotais(false);
        GerarPagamentos();
        GerarObsFisco();
        GerarDadosEntrega();
        GerarObsContribuinte(false);
        GerarRodape(false);
        GerarFechamento();
        // Printing is inside the guarded block as well, so an error while printing also removes
        // this receipt's lines.
        ImprimirCopias();
    });
}

// Same sequence as the full extract without the items, and the notes are told so that they drop
// the per-item tax remark.
void TDAZuSATExtratoESCPOS::ImprimirExtratoResumido(TCFe *ACFe)
{
    TDAZuSATExtratoClass::ImprimirExtratoResumido(ACFe);
    AtivarPosPrinter();
    semSobras(impressora().Buffer, [&] {
        GerarCabecalho(false);
        GerarTotais(false);
        GerarPagamentos();
        GerarObsFisco();
        GerarDadosEntrega();
        GerarObsContribuinte(true);
        GerarRodape(false);
        GerarFechamento();
        ImprimirCopias();
    });
}

// The sale's header, total and key come first, then the cancellation's own data; both documents
// are needed.
void TDAZuSATExtratoESCPOS::ImprimirExtratoCancelamento(TCFe *ACFe, TCFeCanc *ACFeCanc)
{
    TDAZuSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
    AtivarPosPrinter();
    semSobras(impressora().Buffer, [&] {
        GerarCabecalho(true);
        GerarTotais(true);
        GerarRodape(true);
        GerarDadosCancelamento();
        GerarFechamento();
        ImprimirCopias();
    });
}

// Refuses before touching the documents or the driver, so a rejected stream print leaves the state
// of an earlier one unchanged.
void TDAZuSATExtratoESCPOS::ImprimirExtrato(QIODevice *, TCFe *)
{
    throw sat::EDAZuSATErro(kStream);
}

void TDAZuSATExtratoESCPOS::ImprimirExtratoResumido(QIODevice *, TCFe *)
{
    throw sat::EDAZuSATErro(kStream);
}

void TDAZuSATExtratoESCPOS::ImprimirExtratoCancelamento(QIODevice *, TCFe *, TCFeCanc *)
{
    throw sat::EDAZuSATErro(kStream);
}

} // namespace fiscal_print
