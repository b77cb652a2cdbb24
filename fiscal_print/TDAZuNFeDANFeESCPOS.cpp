/*
 * Prints the NFC-e receipt, its cancellation event, a voided number range or free text on an
 * ESC/POS printer. The document prints choose a document into m_nfe, activate the printer, append
 * tagged lines to the driver's Buffer through linha() and finally send the copies. The Gerar
 * methods read m_nfe, so it must be set before they run. C() gives the usable width and TC() the
 * matching font tag, and the layout goes side by side or stacked depending on
 * FazerImpressaoLateral. The building and sending run inside semSobras, which cleans the buffer on
 * failure.
 */
#include "fiscal_print/TDAZuNFeDANFeESCPOS.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "nfe_model/dznNFe.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeQRCode.h"
#include "nfe_services/dznEnvEventoNFe.h"
#include "nfe_services/dznInutNFe.h"
#include "platform/DAZuPosPrinter.h"
#include "platform/DAZuUtil.h"
#include "platform/Validador.h"

namespace fiscal_print {

using core::Currency;
using nfe::TNFe;
using platform::PadLeft;
using platform::PadRight;
using platform::PadSpace;
using platform::QuebraLinhas;

namespace {

// Callers pass the mask "-,0.00" or "+,0.00" to put a sign on discounts and surcharges, whose
// amounts are held as positive values.
QString money(Currency v, const QString &mascara = QStringLiteral(",0.00"))
{
    return platform::FormatDecimalBr(v.raw(), 4, mascara);
}

QString dataHora(const QDateTime &d)
{
    return platform::FormatDateTimeBr(d);
}

// Letters are stripped first because the document id carries a prefix in front of the key digits.
QString chave(const QString &id)
{
    return dfe::FormatarChaveAcesso(platform::soNumeros(id));
}

// Lines of a text as a list of lines counts them: a final line break does not open another line.
QStringList linhasDe(const QString &texto)
{
    // "a\nb\n" splits into three parts and the empty last one is dropped, leaving 2 lines. An
    // empty text gives 0 lines. One trailing break is removed at most, so intended blank lines
    // still count towards the height.
    QStringList l = texto.split(QLatin1Char('\n'));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// The page-mode area beside the logo and the QR code.
constexpr int kEsquerdaLateral = 270;
constexpr int kLarguraLateral = 325;

// Runs a print; on failure the lines it added are taken out of the driver's buffer again, so that
// half a receipt never prints in front of the next one.
template <class F>
void semSobras(QStringList &buffer, F &&imprimir)
{
    // The size is taken before the first line is added, so lines already waiting in the buffer
    // survive a failure.
    const qsizetype antes = buffer.size();
    try {
        imprimir();
    } catch (...) {
        // The buffer may be shorter than before if sending had already emptied it; resizing
        // without this test would then add blank lines.
        if (buffer.size() > antes)
            buffer.resize(antes);
        // The error still goes to the caller; just the leftover lines are removed.
        throw;
    }
}

} // namespace

TDAZuNFeDANFeESCPOS::TDAZuNFeDANFeESCPOS() = default;
TDAZuNFeDANFeESCPOS::~TDAZuNFeDANFeESCPOS() = default;

platform::TDAZuPosPrinter &TDAZuNFeDANFeESCPOS::impressora() const
{
    // Access to the printer goes through here, so a missing one raises a clear exception instead
    // of a null dereference.
    if (!m_posPrinter)
        throw platform::EDAZuException(QStringLiteral("Componente PosPrinter não associado"));
    return *m_posPrinter.get();
}

void TDAZuNFeDANFeESCPOS::AtivarPosPrinter()
{
    impressora().Ativar();
}

void TDAZuNFeDANFeESCPOS::ImprimirCopias()
{
    // The text argument is empty because the receipt already sits in Buffer; the number of copies
    // comes from NumCopias.
    impressora().Imprimir(QString(), false, true, true, NumCopias());
}

void TDAZuNFeDANFeESCPOS::linha(const QString &texto)
{
    impressora().Buffer.append(texto);
}

nfe::TEventoNFe *TDAZuNFeDANFeESCPOS::EventosDoComponente() const
{
    // Without the component there is no event object either, and the caller has to test for null.
    return DAZuNFe() ? &DAZuNFe()->EventoNFe() : nullptr;
}

nfe::TinutNFe *TDAZuNFeDANFeESCPOS::InutilizacaoDoComponente() const
{
    return DAZuNFe() ? &DAZuNFe()->InutNFe() : nullptr;
}

TNFe &TDAZuNFeDANFeESCPOS::DocumentoDoComponente(TNFe *NFe) const
{
    // A document passed in wins and needs no component. Otherwise the first loaded one is used,
    // and an absent component or an empty list raises before a line is written.
    if (NFe)
        return *NFe;
    if (!DAZuNFe())
        throw platform::EDAZuException(QStringLiteral("Componente DAZuNFe não atribuído"));
    if (!NotasFiscais() || NotasFiscais()->Count() == 0)
        throw platform::EDAZuException(QStringLiteral("XML da NFe não informado, obrigatório para o modelo ESCPOS"));
    return NotasFiscais()->Items(0).NFe();
}

int TDAZuNFeDANFeESCPOS::C() const
{
    // Width of the font that TC() switches on. Both depend on SuportaCondensado, so a text wrapped
    // to C() must be printed with TC(); in the normal font it could be too wide.
    const auto &p = impressora();
    return SuportaCondensado ? p.ColunasFonteCondensada() : p.ColunasFonteNormal();
}

QString TDAZuNFeDANFeESCPOS::TC() const
{
    return SuportaCondensado ? QStringLiteral("<c>") : QString();
}

int TDAZuNFeDANFeESCPOS::ColunasLaterais(bool condensado) const
{
    const auto &p = impressora();
    // The side column gets at most half of the line, and less if the right-hand region holds fewer
    // characters. With 64 columns the limit is 32 even where the region could take more.
    const int metade = (condensado ? C() : p.ColunasFonteNormal()) / 2;
    return qMin(metade, p.ColunasNaLargura(p.LarguraRegiao(kEsquerdaLateral, kLarguraLateral),
                                           platform::TDAZuPosEstadoFonte{.condensado = condensado}));
}

bool TDAZuNFeDANFeESCPOS::FazerImpressaoLateral() const
{
    const auto &p = impressora();
    // Side-by-side printing needs the condensed font, at least 48 columns and a printer that
    // accepts the page-mode tag. If one of these is missing, the stacked layout is used even when
    // the lateral options are on.
    return SuportaCondensado && p.Colunas() > 47 && !p.TagsNaoSuportadas().contains(QStringLiteral("<mp>"));
}

QString TDAZuNFeDANFeESCPOS::LNNF() const
{
    // Number 123 becomes "000000123". A number longer than nine digits is kept whole, since
    // rightJustified does not cut by default.
    const QString n = QString::number(m_nfe->Ide.nNF);
    return FormatarNumeroDocumento ? n.rightJustified(9, QLatin1Char('0')) : n;
}

// ---- DANFE ----

void TDAZuNFeDANFeESCPOS::ImprimirDANFE(TNFe *NFe)
{
    // The flag redirects the normal entry point, so callers need not choose the cancellation print
    // themselves.
    if (NFeCancelada) {
        ImprimirDANFECancelado(NFe);
        return;
    }
    MontarEnviarDANFE(NFe, false);
}

void TDAZuNFeDANFeESCPOS::ImprimirDANFEResumido(TNFe *NFe)
{
    // The item switch is a public setting, so it is put back both after success and on an
    // exception; otherwise the next full receipt would lose its items.
    const bool antes = ImprimeItens;
    ImprimeItens = false;
    try {
        MontarEnviarDANFE(NFe, true);
    } catch (...) {
        ImprimeItens = antes;
        throw;
    }
    ImprimeItens = antes;
}

void TDAZuNFeDANFeESCPOS::MontarEnviarDANFE(TNFe *NFe, bool resumido)
{
    // Must come first, because the sections below read m_nfe. The pointer does not own the
    // document, which has to live until printing ends.
    m_nfe = &DocumentoDoComponente(NFe);
    AtivarPosPrinter();
    // Sending is inside the guarded block too, so a failure in the printer also takes this
    // receipt's lines out of the buffer.
    semSobras(impressora().Buffer, [&] {
        GerarCabecalho();
        GerarIdentificacaodoDANFE();
        if (!resumido)
            GerarDetalhesProdutosServicos();
        GerarInformacoesTotais();
        GerarPagamentos();
        GerarInformacoesConsultaChaveAcesso();
        // The content is worked out once and handed to whichever layout applies. It can raise when
        // the document has no stored code and there is no component to build one.
        const QString dados = CalcularDadosQRCode();
        if (FazerImpressaoLateral() && ImprimeQRCodeLateral)
            GerarQRCodeLateral(dados);
        else
            GerarQRCodeEmpilhado(dados);
        GerarMensagemInteresseContribuinte();
        GerarTotalTributos();
        GerarRodape();
        ImprimirCopias();
    });
}

void TDAZuNFeDANFeESCPOS::GerarCabecalho()
{
    auto &p = impressora();
    const auto &emitente = m_nfe->Emit;
    const auto &end = emitente.EnderEmit;
    const int c = C();
    // A logo accepted by ValidaLogoBmp travels inside the print data; otherwise the </logo> tag is
    // used instead.
    const QString logo = p.ValidaLogoBmp(Logo) ? QStringLiteral("<bmp>") + Logo + QStringLiteral("</bmp>")
                                               : QStringLiteral("</lf></logo>");
    const QString ie = platform::FormatarIE(emitente.IE, end.UF);
    if (FazerImpressaoLateral() && ImprimeLogoLateral) {
        // Everything in the right-hand column is wrapped to this width, since the text region is
        // narrower than the paper.
        const int w = ColunasLaterais(SuportaCondensado);
        QString lado = TC();
        if (!emitente.xFant.trimmed().isEmpty() && ImprimeNomeFantasia)
            lado += QuebraLinhas(QStringLiteral("<n>") + emitente.xFant + QStringLiteral(" </n>"), w);
        lado += QuebraLinhas(QStringLiteral("<n>") + emitente.xNome + QStringLiteral("</n>") + QStringLiteral(" CNPJ:") +
                                 platform::FormatarCNPJ(emitente.CNPJCPF) + QStringLiteral(" IE:") + ie,
                             w) +
                QLatin1Char('\n');
        // Empty address parts are skipped together with their punctuation, so a missing number
        // leaves no stray comma. The final trim takes off the blank left when there is no phone.
        QString endereco = end.xLgr.trimmed();
        if (!end.nro.trimmed().isEmpty())
            endereco += QStringLiteral(", ") + end.nro.trimmed();
        endereco += QLatin1Char(' ');
        if (!end.xCpl.trimmed().isEmpty())
            endereco += end.xCpl.trimmed() + QLatin1Char(' ');
        if (!end.xBairro.trimmed().isEmpty())
            endereco += end.xBairro.trimmed() + QLatin1Char(' ');
        endereco += end.xMun.trimmed() + QLatin1Char('-') + end.UF.trimmed() + QLatin1Char(' ');
        if (!end.fone.trimmed().isEmpty())
            endereco += QStringLiteral("<n>") + platform::FormatarFone(end.fone) + QStringLiteral("</n>");
        lado += QuebraLinhas(endereco.trimmed(), w);
        // Logo and text regions share one height. It is 250 at the least and grows with the
        // wrapped lines, so a long address is not cut; this is why the text is complete before the
        // first region is opened.
        const int altura = qMax(250, p.CalcularAlturaTexto(int(linhasDe(lado).size())));
        // </zera> resets the printer and <mp> opens page mode for the logo region. The matching
        // </mp> comes at the end of the text region, so these three lines must stay together and
        // in order.
        linha(QStringLiteral("</zera><mp>") + p.ConfigurarRegiaoModoPagina(0, 0, altura, kEsquerdaLateral));
        linha(logo);
        linha(p.ConfigurarRegiaoModoPagina(kEsquerdaLateral, 0, altura, kLarguraLateral) + lado + QStringLiteral("</mp>"));
        return;
    }
    // Stacked header: centred, one element below the other, wrapped to the full width.
    linha(QStringLiteral("</zera></ce>") + logo);
    if (!emitente.xFant.trimmed().isEmpty() && ImprimeNomeFantasia)
        linha(QStringLiteral("</ce>") + TC() + QStringLiteral("<n>") + emitente.xFant + QStringLiteral("</n>"));
    linha(QStringLiteral("</ce>") + TC() +
          QuebraLinhas(QStringLiteral("CNPJ: ") + platform::FormatarCNPJ(emitente.CNPJCPF) + QStringLiteral(" <n>") +
                           emitente.xNome + QStringLiteral("</n>"),
                       c));
    linha(TC() + QuebraLinhas(end.xLgr.trimmed() + QStringLiteral(", ") + end.nro.trimmed() + QLatin1Char(' ') +
                                  end.xCpl.trimmed() + QLatin1Char(' ') + end.xBairro.trimmed() + QLatin1Char(' ') +
                                  end.xMun.trimmed() + QLatin1Char('-') + end.UF.trimmed() + QLatin1Char(' ') +
                                  platform::FormatarCEP(end.CEP),
                              c));
    // Without a phone number, the state registration stands alone on the line; otherwise both
    // share it and are wrapped together.
    if (end.fone.trimmed().isEmpty())
        linha(QStringLiteral("</ce></fn>") + TC() + QStringLiteral("I.E.: ") + ie);
    else
        linha(QStringLiteral("</ce></fn>") + TC() +
              QuebraLinhas(QStringLiteral("Fone:<n>") + platform::FormatarFone(end.fone) + QStringLiteral("</n> I.E.:") + ie, c));
}

void TDAZuNFeDANFeESCPOS::GerarIdentificacaodoDANFE()
{
    linha(QStringLiteral("</ce>") + TC() + QStringLiteral("<n>") +
          QuebraLinhas(QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"), C()) +
          QStringLiteral("</n>"));
    // The '=' fills the sides of the pending-authorization line, making it stand out near the top.
    // The same notice is repeated beside or above the QR code.
    const QString contingencia = GerarMensagemContingencia(QLatin1Char('='));
    if (!contingencia.trimmed().isEmpty())
        linha(contingencia);
}

QString TDAZuNFeDANFeESCPOS::GerarMensagemContingencia(QChar destaque) const
{
    const auto &p = impressora();
    // A null character is the signal for the narrow side column; another character selects full
    // width and also serves as the filler. GerarQRCodeLateral passes QChar(), the stacked layout a
    // blank.
    const bool lateral = destaque.isNull();
    const int c = C();
    const int n = p.ColunasFonteNormal();
    QString r;
    // The test-environment warning is separate from the contingency notice below, so a receipt may
    // carry both or neither.
    if (m_nfe->Ide.tpAmb == dfe::TdznTipoAmbiente::taHomologacao)
        r += QStringLiteral("</ce>") + TC() + QStringLiteral("<n>") +
             QuebraLinhas(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"),
                          lateral ? ColunasLaterais(SuportaCondensado) : c) +
             QStringLiteral("</n>\n");
    // A contingency receipt stops being marked as pending once a protocol is present, so a reprint
    // after authorization does not show this.
    if (m_nfe->Ide.tpEmis != dfe::TdznTipoEmissao::teNormal && m_nfe->procNFe.nProt.trimmed().isEmpty()) {
        // Three sizes: normal font in the side column, normal font under 46 columns, and expanded
        // font from 46 on. Each is wrapped to the width of its own font, as expanded characters
        // take more room.
        const QString texto = QStringLiteral("EMITIDA EM CONTINGÊNCIA");
        if (lateral)
            r += QStringLiteral("</ce></fn><n>") + QuebraLinhas(texto, ColunasLaterais(false)) + QStringLiteral("</n>\n");
        else if (n < 46)
            r += QStringLiteral("</ce></fn><n>") + QuebraLinhas(texto, n) + QStringLiteral("</n>\n");
        else
            r += QStringLiteral("</ce></fn><e><n>") + QuebraLinhas(texto, p.ColunasFonteExpandida()) + QStringLiteral("</n></e>\n");
        if (lateral)
            r += QStringLiteral("</ce>") + TC() + QStringLiteral("<n>Pendente de autorização</n>\n");
        else
            r += TC() + QStringLiteral("<n>") + platform::PadCenter(QStringLiteral(" Pendente de autorização "), c, destaque) +
                 QStringLiteral("</n>\n");
    }
    return r;
}

void TDAZuNFeDANFeESCPOS::GerarDetalhesProdutosServicos()
{
    if (!ImprimeItens)
        return;
    const int c = C();
    const QString tc = TC();
    // The '|' marks separate the fields that PadSpace spreads over the full width.
    linha(QStringLiteral("</ae>") + tc + PadSpace(QStringLiteral("#|Código|Descrição|Qtde|Un|Valor unit.|Valor total"), c));
    for (int i = 0; i < m_nfe->Det.Count(); ++i) {
        const auto &item = m_nfe->Det.Items(i);
        const auto &prod = item.Prod;
        const QString numero = QString::number(prod.nItem).rightJustified(3, QLatin1Char('0'));
        const QString codigo = ManterCodigo(prod.cEAN, prod.cProd);
        QString descricao = ManterXProd(*m_nfe, i);
        const QString quantidade = FormatarQuantidadeItem(prod.qCom);
        const QString unidade = prod.uCom.trimmed();
        const QString unitario = FormatarValorUnitarioItem(prod.vUnCom, prod.qCom, prod.vProd);
        const QString valor = money(prod.vProd);

        if (ImprimeEmUmaLinha()) {
            // This layout gives the description whatever space the other fields leave. A
            // placeholder holds its place until the length of the rest is known.
            QString continuacao;
            const int quebra = int(descricao.indexOf(QLatin1Char('\n')));
            // A line break inside the description would upset the columns, so just the part before
            // it stays on the main line.
            if (quebra >= 0) {
                continuacao = descricao.mid(quebra + 1);
                descricao = descricao.left(quebra);
            }
            QString modelo = numero + QLatin1Char(' ') + codigo + QLatin1Char(' ') + QStringLiteral("[DesProd]") +
                             QLatin1Char(' ') + quantidade + QLatin1Char(' ') + unidade + QStringLiteral(" X ") + unitario +
                             QLatin1Char(' ') + valor;
            const int coluna = int(modelo.indexOf(QStringLiteral("[DesProd]")));
            // The 9 is the length of "[DesProd]" and must change with it. With 64 columns, 18
            // characters before the placeholder and 19 after, the model is 46 long, so the
            // description gets 64 - 46 + 9 = 27, and 18 + 27 + 19 fills the line.
            const int largura = c - int(modelo.size()) + 9;
            modelo.replace(QStringLiteral("[DesProd]"), PadRight(descricao, largura));
            // The rest of the description starts under its first part, and its width is reduced by
            // that indentation so it still fits the paper.
            if (!continuacao.isEmpty())
                modelo += QLatin1Char('\n') + QString(coluna, QLatin1Char(' ')) + QuebraLinhas(continuacao, c - coluna);
            linha(QStringLiteral("</ae>") + tc + modelo);
        } else {
            linha(QStringLiteral("</ae>") + tc + QuebraLinhas(numero + QLatin1Char(' ') + codigo + QLatin1Char(' ') + descricao, c));
            QString segunda;
            // The fixed columns take 15 + 1 + 6 + 3 + 13 = 38 characters, which leaves 10 for the
            // value at 48 columns. Narrower paper uses the fields at their own length.
            if (c < 48)
                segunda = quantidade + QLatin1Char('|') + unidade + QStringLiteral(" X ") + unitario + QLatin1Char('|') + valor;
            else
                segunda = PadRight(quantidade, 15) + QLatin1Char(' ') + PadRight(unidade, 6) + QStringLiteral(" X ") +
                          PadRight(unitario, 13) + QLatin1Char('|') + valor;
            linha(QStringLiteral("</ae>") + tc + PadSpace(segunda, c));
        }

        if (ImprimeDescAcrescItem) {
            // Insurance and other costs are shown as one surcharge; freight has its own line.
            const Currency acrescimo = prod.vSeg + prod.vOutro;
            const Currency liquido = CalcularValorLiquidoItem(*m_nfe, i);
            const Currency desconto = CalcularValorDescontoItem(*m_nfe, i);
            if (desconto > Currency()) {
                // The net value belongs on the last adjustment line of the item. The discount line
                // shows it when neither freight nor surcharge follows, the freight line when no
                // surcharge follows. With a discount and freight, it appears beside the freight.
                const QString cauda = (acrescimo.isZero() && prod.vFrete.isZero()) ? QStringLiteral("|") + money(liquido) : QString();
                linha(QStringLiteral("</ae>") + tc +
                      PadSpace(QStringLiteral("Desconto ") + PadLeft(money(desconto, QStringLiteral("-,0.00")), 15) + cauda, c));
            }
            if (prod.vFrete > Currency()) {
                const QString cauda = acrescimo.isZero() ? QStringLiteral("|") + money(liquido) : QString();
                linha(QStringLiteral("</ae>") + tc +
                      PadSpace(QStringLiteral("Frete ") + PadLeft(money(prod.vFrete, QStringLiteral("+,0.00")), 15) + cauda, c));
            }
            if (acrescimo > Currency())
                linha(QStringLiteral("</ae>") + tc +
                      PadSpace(QStringLiteral("Acréscimo ") + PadLeft(money(acrescimo, QStringLiteral("+,0.00")), 15) +
                                   QStringLiteral("|") + money(liquido),
                               c));
        }
        // Applies when the additional text is to be printed separately; the line is passed on
        // unwrapped.
        if (ExibeInforAdicProduto == TinfAdcProd::infSeparadamente && !item.infAdProd.trimmed().isEmpty())
            linha(tc + item.infAdProd);
    }
}

void TDAZuNFeDANFeESCPOS::GerarInformacoesTotais()
{
    const int c = C();
    const QString tc = TC();
    // Expanded characters are two columns wide, so the highlighted line is filled to c / 2: 24
    // positions on a 48-column printer. Below 46 columns the tags stay empty and the factor is 1.
    const bool expandido = c >= 46;
    const QString eOn = expandido ? QStringLiteral("<e>") : QString();
    const QString eOff = expandido ? QStringLiteral("</e>") : QString();
    const int fator = expandido ? 2 : 1;
    // With per-item adjustments printed above, the word " total" tells these sums apart from them.
    const QString sufixo = ImprimeDescAcrescItem ? QStringLiteral(" total") : QString();
    const auto &tot = m_nfe->Total.ICMSTot;
    // Decides which amount is highlighted. Without adjustments the total is also what is payable
    // and gets the large font; with them the total prints small and "Valor a Pagar" closes the
    // section in large type.
    const bool ajustado = tot.vDesc > Currency() || tot.vOutro + tot.vFrete + tot.vSeg > Currency();

    linha(tc + PadSpace(QStringLiteral("Qtde. total de itens|") +
                            QString::number(m_nfe->Det.Count()).rightJustified(3, QLatin1Char('0')),
                        c));
    // Services are kept in the ISSQN totals, outside vProd, so both are added to get the gross
    // value.
    const Currency bruto = tot.vProd + m_nfe->Total.ISSQNtot.vServ;
    if (ajustado)
        linha(tc + PadSpace(QStringLiteral("Valor total R$|") + money(bruto), c));
    else
        linha(QStringLiteral("</ae>") + tc + eOn + PadSpace(QStringLiteral("Valor total R$|") + money(bruto), c / fator) + eOff);
    const Currency desconto = CalcularValorDescontoTotal(*m_nfe);
    if (desconto > Currency())
        linha(tc + PadSpace(QStringLiteral("Desconto") + sufixo + QStringLiteral("|") + money(desconto, QStringLiteral("-,0.00")), c));
    if (tot.vOutro + tot.vSeg > Currency())
        linha(tc + PadSpace(QStringLiteral("Acréscimo") + sufixo + QStringLiteral("|") +
                                money(tot.vOutro + tot.vSeg, QStringLiteral("+,0.00")),
                            c));
    if (tot.vFrete > Currency())
        linha(tc + PadSpace(QStringLiteral("Frete") + sufixo + QStringLiteral("|") + money(tot.vFrete, QStringLiteral("+,0.00")), c));
    if (ajustado)
        linha(QStringLiteral("</ae>") + tc + eOn + PadSpace(QStringLiteral("Valor a Pagar R$|") + money(tot.vNF), c / fator) + eOff);
}

void TDAZuNFeDANFeESCPOS::GerarPagamentos()
{
    const int c = C();
    const QString tc = TC();
    linha(tc + PadSpace(QStringLiteral("FORMA DE PAGAMENTO | VALOR PAGO R$"), c));
    for (int i = 0; i < m_nfe->pag.Count(); ++i) {
        const auto &pg = m_nfe->pag.Items(i);
        linha(tc + PadSpace(ManterDescricaoPagamentos(pg) + QStringLiteral("|") + money(pg.vPag), c));
    }
    // Change recorded in the document takes precedence; the vTroco setting serves when the
    // document has none. If neither is positive, no line is printed.
    const Currency troco = m_nfe->pag.vTroco > Currency() ? m_nfe->pag.vTroco : vTroco;
    if (troco > Currency())
        linha(tc + PadSpace(QStringLiteral("Troco R$|") + money(troco), c));
}

void TDAZuNFeDANFeESCPOS::GerarInformacoesConsultaChaveAcesso()
{
    const int c = C();
    const QString tc = TC();
    linha(QStringLiteral("</ce>") + tc + QStringLiteral("<n>Consulte pela Chave de Acesso em</n>"));
    // The address stored in the document is preferred, which also allows printing without the
    // component. Building it needs the component along with the state, environment and layout
    // version.
    QString endereco = m_nfe->infNFeSupl.urlChave;
    if (endereco.isEmpty()) {
        if (!DAZuNFe())
            throw platform::EDAZuException(QStringLiteral("Componente DAZuNFe não atribuído"));
        endereco = nfe::GetURLConsultaNFCe(*DAZuNFe(), m_nfe->Ide.cUF, m_nfe->Ide.tpAmb, m_nfe->infNFe.Versao);
    }
    linha(QStringLiteral("</ce>") + tc + QuebraLinhas(endereco, c));
    linha(QStringLiteral("</ce>") + tc + QuebraLinhas(chave(m_nfe->infNFe.ID), c));
}

QString TDAZuNFeDANFeESCPOS::CalcularDadosQRCode() const
{
    // A code already stored in the document is reused as it is, so the paper matches the XML.
    // Calculation is the fallback and needs the component.
    const QString armazenado = m_nfe->infNFeSupl.qrCode.trimmed();
    if (!armazenado.isEmpty())
        return armazenado;
    if (!DAZuNFe())
        throw platform::EDAZuException(QStringLiteral("Componente DAZuNFe não atribuído"));
    // A foreign id takes precedence over CNPJ/CPF, as it does in GerarInformacoesConsumidor.
    const QString destinatario = m_nfe->Dest.idEstrangeiro.isEmpty() ? m_nfe->Dest.CNPJCPF : m_nfe->Dest.idEstrangeiro;
    return nfe::GetURLQRCode(*DAZuNFe(), m_nfe->Ide.cUF, m_nfe->Ide.tpAmb, m_nfe->infNFe.ID, destinatario,
                             m_nfe->Ide.dEmi, m_nfe->Total.ICMSTot.vNF, m_nfe->Total.ICMSTot.vICMS,
                             m_nfe->signature.DigestValue, m_nfe->infNFe.Versao);
}

QString TDAZuNFeDANFeESCPOS::GerarInformacoesConsumidor(bool lateral) const
{
    const int w = lateral ? ColunasLaterais(SuportaCondensado) : C();
    const auto &dest = m_nfe->Dest;
    // Without identification the text ends here, so a name or address in the document is not
    // printed either.
    if (dest.idEstrangeiro.isEmpty() && dest.CNPJCPF.isEmpty())
        return TC() + QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO") + QLatin1Char('\n');
    QString rotulo;
    // The label follows the length of the number: a CPF has 11 digits and a CNPJ 14, so fewer than
    // 12 characters means CPF.
    if (!dest.idEstrangeiro.isEmpty())
        rotulo = QStringLiteral("CONSUMIDOR - Id. Estrangeiro ") + dest.idEstrangeiro;
    else if (dest.CNPJCPF.trimmed().size() < 12)
        rotulo = QStringLiteral("CONSUMIDOR - CPF ") + platform::FormatarCPF(dest.CNPJCPF.trimmed());
    else
        rotulo = QStringLiteral("CONSUMIDOR - CNPJ ") + platform::FormatarCNPJ(dest.CNPJCPF.trimmed());
    QString r = QStringLiteral("</ce>") + TC() + QStringLiteral("<n>") + QuebraLinhas(rotulo, w) + QStringLiteral("</n> ") +
                QLatin1Char('\n');
    r += QuebraLinhas(dest.xNome.trimmed(), w) + QLatin1Char('\n');
    const auto &e = dest.EnderDest;
    QString endereco = e.xLgr.trimmed() + QLatin1Char(' ');
    // The house number is added when there is a street; alone it would have no meaning.
    if (!e.xLgr.trimmed().isEmpty())
        endereco += e.nro.trimmed();
    endereco += QLatin1Char(' ') + e.xCpl.trimmed() + QLatin1Char(' ') + e.xBairro.trimmed() + QLatin1Char(' ') +
                e.xMun.trimmed() + QLatin1Char(' ') + e.UF.trimmed();
    // The joining blanks remain when the parts are empty. Trimming reduces such an address to
    // nothing, and the test below then skips its line.
    endereco = endereco.trimmed();
    if (!endereco.isEmpty())
        r += TC() + QuebraLinhas(endereco, w) + QLatin1Char('\n');
    return r;
}

QString TDAZuNFeDANFeESCPOS::GerarInformacoesIdentificacaoNFCe(bool lateral) const
{
    const int w = lateral ? ColunasLaterais(SuportaCondensado) : C();
    // The '|' is a soft break: a new line in the narrow column, a blank at full width. One wording
    // thus serves both layouts.
    const QString quebraSuave = lateral ? QStringLiteral("\n") : QStringLiteral(" ");
    // The text is taken by value, so replacing changes this copy alone.
    auto resolver = [&](QString t) { return t.replace(QLatin1Char('|'), quebraSuave); };
    const QString protocolo = m_nfe->procNFe.nProt.trimmed();
    QString r = QStringLiteral("</ce>") + TC() + QStringLiteral("<n>");
    QString info = QStringLiteral("NFC-e nº ") + LNNF() + QStringLiteral(" Série ") +
                   QString::number(m_nfe->Ide.serie).rightJustified(3, QLatin1Char('0')) + QLatin1Char('|') +
                   dataHora(m_nfe->Ide.dEmi) + QStringLiteral("</n>");
    // The copy label appears while there is no protocol, telling the consumer's slip from the
    // company's.
    if (protocolo.isEmpty())
        info += ViaConsumidor ? QStringLiteral("|Via Consumidor") : QStringLiteral("|Via Empresa");
    r += QuebraLinhas(resolver(info), w) + QLatin1Char('\n');
    // An offline receipt not yet authorized skips these lines. For other emission types the
    // protocol label prints even if the number is still empty.
    if (m_nfe->Ide.tpEmis != dfe::TdznTipoEmissao::teOffLine || !protocolo.isEmpty()) {
        r += QuebraLinhas(resolver(TC() + QStringLiteral("<n>Protocolo de Autorização:</n>|") + protocolo), w) + QLatin1Char('\n');
        // The date is tested separately, because a protocol may be present without a valid
        // reception time.
        if (m_nfe->procNFe.dhRecbto.isValid())
            r += QuebraLinhas(resolver(TC() + QStringLiteral("<n>Data de Autorização</n>|") + dataHora(m_nfe->procNFe.dhRecbto)), w) +
                 QLatin1Char('\n');
    }
    r += QStringLiteral("</fn>");
    return r;
}

QString TDAZuNFeDANFeESCPOS::GerarMensagemFiscal(bool lateral) const
{
    const int w = lateral ? ColunasLaterais(SuportaCondensado) : C();
    QString r;
    // Tax authority information from the document comes first, then the message delivered with the
    // protocol. Both may be missing, and the stacked layout then prints no line at all.
    QString fisco = m_nfe->InfAdic.infAdFisco.trimmed();
    if (!fisco.isEmpty())
        r += TC() + QuebraLinhas(fisco.replace(CaractereQuebraDeLinha(), QStringLiteral("\n")), w) + QLatin1Char('\n');
    const QString xMsg = m_nfe->procNFe.xMsg.trimmed();
    if (!xMsg.isEmpty())
        r += TC() + QuebraLinhas(xMsg, w) + QLatin1Char('\n');
    return r;
}

QString TDAZuNFeDANFeESCPOS::GerarInformacoesQRCode(const QString &dados, bool cancelamento) const
{
    QString r;
    // The cancellation print has no separate identification section, so the title before the code
    // and the protocol after it are added here.
    if (cancelamento)
        r += QStringLiteral("</fn></linha_simples>\n</ce>Consulta via leitor de QR Code\n");
    // The settings are written ahead of the <qrcode> tag they apply to. The module width comes
    // from the printer's configuration.
    r += QStringLiteral("<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode_largura>") +
         QString::number(impressora().ConfigQRCode.LarguraModulo) + QStringLiteral("</qrcode_largura>") +
         QStringLiteral("<qrcode>") + dados + QStringLiteral("</qrcode>\n");
    if (cancelamento) {
        r += TC() + QStringLiteral("Protocolo de Autorização\n");
        r += TC() + m_nfe->procNFe.nProt.trimmed() + QLatin1Char(' ') +
             (m_nfe->procNFe.dhRecbto.isValid() ? dataHora(m_nfe->procNFe.dhRecbto) : QString()) + QStringLiteral("</fn>\n");
        r += QStringLiteral("</linha_simples>\n");
    }
    return r;
}

void TDAZuNFeDANFeESCPOS::GerarQRCodeLateral(const QString &dados)
{
    auto &p = impressora();
    linha(QStringLiteral(" "));
    // The right-hand text is built before page mode starts, because its number of lines helps to
    // set the region height.
    const QStringList lado = linhasDe(QStringLiteral("\n") + GerarInformacoesConsumidor(true) +
                                      GerarInformacoesIdentificacaoNFCe(true) + GerarMensagemFiscal(true) +
                                      GerarMensagemContingencia(QChar()));
    const int alturaQR = p.CalcularAlturaQRCodeAlfaNumM(dados);
    // The taller of the two sides decides, so neither the code nor the text is cut off.
    const int altura = qMax(alturaQR, p.CalcularAlturaTexto(int(lado.size())));
    // Shifts the code towards the middle of the left area. A height of 240 gives (270 - 120) / 2 =
    // 75; from 540 on, the shift is 0 instead of negative. The region width is reduced by the same
    // amount, so it still ends where the text begins.
    const int esquerda = qMax(0, kEsquerdaLateral - alturaQR / 2) / 2;
    linha(QStringLiteral("<mp>") + p.ConfigurarRegiaoModoPagina(esquerda, 0, altura, kEsquerdaLateral - esquerda) +
          GerarInformacoesQRCode(dados, false));
    // Second region of the page-mode block opened above, and the place where </mp> closes it.
    linha(p.ConfigurarRegiaoModoPagina(kEsquerdaLateral, 0, altura, kLarguraLateral) + lado.join(QLatin1Char('\n')) +
          QStringLiteral("</mp>"));
}

void TDAZuNFeDANFeESCPOS::GerarQRCodeEmpilhado(const QString &dados)
{
    linha(GerarInformacoesConsumidor(false));
    linha(GerarInformacoesIdentificacaoNFCe(false));
    const QString fiscal = GerarMensagemFiscal(false);
    // Blank sections are skipped in the stacked layout, since appending an empty text would cost a
    // line of paper.
    if (!fiscal.trimmed().isEmpty())
        linha(fiscal);
    const QString contingencia = GerarMensagemContingencia(QLatin1Char(' '));
    if (!contingencia.trimmed().isEmpty())
        linha(contingencia);
    linha(GerarInformacoesQRCode(dados, false));
}

void TDAZuNFeDANFeESCPOS::GerarMensagemInteresseContribuinte()
{
    const QString quebra = CaractereQuebraDeLinha();
    // This setting controls the taxpayer's named remarks; the complementary information below
    // prints whenever it has content.
    if (ImprimeInfContr) {
        for (int i = 0; i < m_nfe->InfAdic.obsCont.Count(); ++i) {
            const auto &o = m_nfe->InfAdic.obsCont.Items(i);
            QString t = o.xCampo.trimmed() + QStringLiteral(": ") + o.xTexto.trimmed();
            linha(TC() + t.replace(quebra, QStringLiteral("\n")));
        }
    }
    QString infCpl = m_nfe->InfAdic.infCpl.trimmed();
    if (!infCpl.isEmpty())
        linha(TC() + infCpl.replace(quebra, QStringLiteral("\n")));
}

void TDAZuNFeDANFeESCPOS::GerarTotalTributos()
{
    if (ImprimeTributos == TdznTributos::trbNenhum)
        return;
    // The three separate amounts come from the print settings, not from the document. If they are
    // all zero, the separate form would say nothing, so the document's own total is used instead.
    const Currency soma = vTribFed + vTribEst + vTribMun;
    if (ImprimeTributos == TdznTributos::trbSeparadamente && soma > Currency()) {
        linha(TC() + QuebraLinhas(QStringLiteral("Tributos Incidentes Lei Federal 12.741/12 - Total R$ %1 Federal R$ %2 "
                                                 "Estadual R$ %3 Municipal R$ %4")
                                      .arg(money(soma), money(vTribFed), money(vTribEst), money(vTribMun)),
                                  C()));
        // Leaves before the single total, which would state the taxes a second time.
        return;
    }
    if (m_nfe->Total.ICMSTot.vTotTrib > Currency())
        linha(TC() + QuebraLinhas(QStringLiteral("Tributos Totais Incidentes(Lei Federal 12.741/12): R$ %1")
                                      .arg(money(m_nfe->Total.ICMSTot.vTotTrib)),
                                  C()));
}

void TDAZuNFeDANFeESCPOS::GerarRodape()
{
    if (!Sistema.isEmpty())
        linha(QStringLiteral("</ce>") + TC() + QuebraLinhas(Sistema, C()));
    if (!Site.isEmpty())
        linha(QStringLiteral("</ce>") + TC() + QuebraLinhas(Site, C()));
    // Without a cutter in use, the paper is fed forward so the last lines can be torn off.
    linha(impressora().CortaPapel() ? QStringLiteral("</corte>") : QStringLiteral("</pular_linhas>"));
}

// ---- cancellation event ----

void TDAZuNFeDANFeESCPOS::ImprimirDANFECancelado(TNFe *NFe)
{
    // The document is needed here too: header, consumer data and QR code come from it, while the
    // event object supplies the rest.
    m_nfe = &DocumentoDoComponente(NFe);
    if (!DAZuNFe())
        throw platform::EDAZuException(QStringLiteral("Componente DAZuNFe não atribuído"));
    nfe::TEventoNFe *eventos = EventosDoComponente();
    if (!eventos)
        throw platform::EDAZuException(QStringLiteral("Arquivo de Evento não informado!"));
    AtivarPosPrinter();
    // Same protection as for the receipt. The event data come before the consumer, and the QR code
    // is built in its cancellation form, with the protocol below it.
    semSobras(impressora().Buffer, [&] {
        GerarCabecalho();
        GerarDadosEvento(*eventos);
        linha(GerarInformacoesConsumidor(false));
        GerarObservacoesEvento(*eventos);
        linha(GerarInformacoesQRCode(CalcularDadosQRCode(), true));
        GerarRodape();
        ImprimirCopias();
    });
}

void TDAZuNFeDANFeESCPOS::ImprimirEVENTO(TNFe *NFe)
{
    // Events share one layout; the type and description printed come from the event itself.
    ImprimirDANFECancelado(NFe);
}

void TDAZuNFeDANFeESCPOS::GerarDadosEvento(nfe::TEventoNFe &eventos)
{
    // The first event in the list is the one printed. With an empty list this section is left out
    // and the remaining sections still print.
    if (eventos.Evento().Count() == 0)
        return;
    const auto &ev = eventos.Evento().Items(0);
    const auto &inf = ev.InfEvento;
    // inf is the event as sent and ret is the answer to it; status, protocol, registration time
    // and environment below are taken from the answer.
    const auto &ret = ev.RetInfEvento;
    linha(QStringLiteral("</fn></ce><n>Nota Fiscal para Consumidor Final</n>"));
    linha(QStringLiteral("Número: ") + LNNF() + QStringLiteral(" Série: ") +
          QString::number(m_nfe->Ide.serie).rightJustified(3, QLatin1Char('0')));
    linha(QStringLiteral("Emissão: ") + dataHora(m_nfe->Ide.dEmi) + QStringLiteral("</n>"));
    if (m_nfe->Total.ICMSTot.vNF > Currency())
        linha(QStringLiteral("Valor Documento: R$ ") + money(m_nfe->Total.ICMSTot.vNF) + QStringLiteral("</n>"));
    linha(QStringLiteral(" "));
    linha(TC() + QStringLiteral("CHAVE ACESSO"));
    linha(chave(m_nfe->infNFe.ID));
    linha(QStringLiteral("</linha_simples>"));
    linha(QStringLiteral("</fn><n>EVENTO</n>"));
    // Labels are padded to 11 columns so the values line up; the longest ones, such as
    // "Sequencia:", have 10 characters.
    linha(QStringLiteral("</fn></ae>") + PadRight(QStringLiteral("Evento:"), 11) + inf.TipoEvento());
    linha(PadRight(QStringLiteral("Descrição:"), 11) + inf.DescEvento());
    linha(PadRight(QStringLiteral("Orgão:"), 11) + QString::number(inf.cOrgao()));
    linha(PadRight(QStringLiteral("Ambiente:"), 11) + (ret.tpAmb == dfe::TdznTipoAmbiente::taHomologacao
                                                           ? QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL")
                                                           : QStringLiteral("PRODUCAO")));
    linha(PadRight(QStringLiteral("Emissão:"), 11) + dataHora(inf.dhEvento));
    linha(PadRight(QStringLiteral("Sequencia:"), 11) + QString::number(inf.nSeqEvento));
    linha(PadRight(QStringLiteral("Versão:"), 11) + inf.versaoEvento);
    linha(PadRight(QStringLiteral("Status:"), 11) + ret.xMotivo);
    linha(PadRight(QStringLiteral("Protocolo:"), 11) + ret.nProt);
    linha(PadRight(QStringLiteral("Registro:"), 11) + dataHora(ret.dhRegEvento));
    linha(QStringLiteral("</linha_simples>"));
}

void TDAZuNFeDANFeESCPOS::GerarObservacoesEvento(nfe::TEventoNFe &eventos)
{
    if (eventos.Evento().Count() == 0)
        return;
    const auto &det = eventos.Evento().Items(0).InfEvento.detEvento;
    // A justification takes precedence over a correction text. With neither, the heading and its
    // ruling line are omitted as well.
    if (!det.xJust.isEmpty()) {
        linha(QStringLiteral("</linha_simples>"));
        linha(QStringLiteral("</fn></ce><n>JUSTIFICATIVA</n>"));
        linha(QStringLiteral("</fn></ae>") + det.xJust);
    } else if (!det.xCorrecao.isEmpty()) {
        linha(QStringLiteral("</linha_simples>"));
        linha(QStringLiteral("</fn></ce><n>CORREÇÃO</n>"));
        linha(QStringLiteral("</fn></ae>") + det.xCorrecao);
    }
}

// ---- number-range voiding ----

void TDAZuNFeDANFeESCPOS::ImprimirINUTILIZACAO(TNFe *NFe)
{
    // Voiding concerns a range of numbers, so a document is optional here and m_nfe may stay null.
    // It serves just for the issuer's header.
    m_nfe = NFe;
    if (!m_nfe && NotasFiscais() && NotasFiscais()->Count() > 0)
        m_nfe = &NotasFiscais()->Items(0).NFe();
    if (!DAZuNFe())
        throw platform::EDAZuException(QStringLiteral("Componente DAZuNFe não atribuído"));
    nfe::TinutNFe *inut = InutilizacaoDoComponente();
    if (!inut)
        throw platform::EDAZuException(QStringLiteral("Objeto de inutilização não atribuído."));
    AtivarPosPrinter();
    semSobras(impressora().Buffer, [&] {
        const int c = C();
        const QString tc = TC();
        linha(QStringLiteral("</ce>") + tc + QStringLiteral("<n>") + QuebraLinhas(QStringLiteral("INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E"), c) +
              QStringLiteral("</n>"));
        linha(QStringLiteral("</ae> Não possui valor fiscal, simples representação do fato indicado abaixo."));
        linha(QStringLiteral("CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA"));
        linha(QStringLiteral("</linha_simples>"));
        // GerarCabecalho dereferences m_nfe, hence the test. GerarRodape below does not use the
        // document; a section that does would need the same test if added here.
        if (m_nfe) {
            GerarCabecalho();
            linha(QStringLiteral("</linha_simples>"));
        }
        // The printed data come from the answer to the voiding request, not from the request
        // itself.
        const auto &ret = inut->RetInutNFe;
        linha(QStringLiteral("</fn></ce><n>INUTILIZAÇÃO</n>"));
        // The width of 18 fits the longest label, "NUM. INUTILIZADA:" with 17 characters, plus one
        // blank.
        linha(QStringLiteral("</fn></ae>") + PadRight(QStringLiteral("ÓRGÃO:"), 18) + QString::number(ret.cUF));
        // Any environment other than production is printed as having no fiscal value.
        linha(PadRight(QStringLiteral("AMBIENTE:"), 18) + (ret.tpAmb == dfe::TdznTipoAmbiente::taProducao
                                                               ? QStringLiteral("PRODUÇÃO")
                                                               : QStringLiteral("HOMOLOGAÇÃO - SEM VALOR FISCAL")));
        linha(PadRight(QStringLiteral("ANO:"), 18) + QString::number(ret.ano));
        linha(PadRight(QStringLiteral("MODELO:"), 18) + QString::number(ret.Modelo));
        linha(PadRight(QStringLiteral("SERIE:"), 18) + QString::number(ret.Serie));
        // The range shows both ends, for example "10 a 15"; a single number appears twice, as "10
        // a 10".
        linha(PadRight(QStringLiteral("NUM. INUTILIZADA:"), 18) + QString::number(ret.nNFIni) + QStringLiteral(" a ") +
              QString::number(ret.nNFFin));
        linha(PadRight(QStringLiteral("STATUS:"), 18) + QString::number(ret.cStat) + QStringLiteral(" - ") + ret.xMotivo);
        linha(PadRight(QStringLiteral("NÚM. PROTOCOLO:"), 18) + ret.nProt + QLatin1Char(' ') + dataHora(ret.dhRecbto));
        linha(QStringLiteral("</linha_simples>"));
        if (!ret.xJust.isEmpty()) {
            linha(QStringLiteral("</fn></ce><n>JUSTIFICATIVA</n>"));
            linha(QStringLiteral("</fn></ae>") + ret.xJust);
            linha(QStringLiteral("</linha_simples>"));
        }
        GerarRodape();
        ImprimirCopias();
    });
}

// ---- free text ----

void TDAZuNFeDANFeESCPOS::ImprimirRelatorio(const QStringList &ATexto, int AVias, bool ACortaPapel, bool ALogo)
{
    auto &p = impressora();
    // Free text needs no document and leaves m_nfe alone, but it shares the printer buffer and so
    // uses the same cleanup.
    semSobras(p.Buffer, [&] {
        // The reset clears formatting left by an earlier print, and </ae> returns to left
        // alignment after the centred logo.
        linha(QStringLiteral("</zera>") + (ALogo ? QStringLiteral("</ce></logo>") : QString()) + QStringLiteral("</ae>"));
        for (const QString &l : ATexto)
            linha(l);
        linha(ACortaPapel ? QStringLiteral("</corte>") : QStringLiteral("</pular_linhas>"));
        // The number of copies is the caller's AVias; NumCopias plays no part here.
        p.Imprimir(QString(), true, true, true, AVias);
    });
}

} // namespace fiscal_print
