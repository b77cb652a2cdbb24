/*
 * Builds the text of a sale's conference coupon in the printer's mark-up, then previews or prints
 * it, and also opens the cash drawer. Printing first takes the column count from the printer's
 * layout, then composes the whole coupon as one string, and only then touches the device.
 * Composition works from the sale data, the options and a context collected beforehand, so the
 * same input can be laid out without a session. Two tables of widths and headings serve the 48-
 * and 42-column papers, and other widths are refused. The coupon and the drawer share one printer
 * device, which each of them sets up before use.
 */
#include "settings_print/ImpressaoCupom.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "core/uMenu.h"
#include "platform/DAZuPosPrinter.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/TfrmVisualizaRelatorioTexto.h"

#include <QCoreApplication>

namespace settings_print {

namespace {

const QString CRLF = QStringLiteral("\r\n");
// Carries its own line end, so nothing is appended after it.
const QString R = QStringLiteral("</linha_simples>\r\n");

QString A(const QString &texto, const char *direcao, int largura, QChar preenchimento = QLatin1Char(' '))
{
    return core::AcertaTexto(texto, QLatin1String(direcao), largura, preenchimento);
}
// Data text fitted, then made safe for the mark-up.
QString L(const QString &texto)
{
    return platform::TextoLiteralPOS(texto);
}
QString LA(const QString &texto, const char *direcao, int largura, QChar preenchimento = QLatin1Char(' '))
{
    // The order matters: the width must count the characters that print, so the text is fitted
    // before it is made safe for the mark-up.
    return L(A(texto, direcao, largura, preenchimento));
}
QString V(Currency c)
{
    return c.toBr(2, false);
}
QString Q(Quantity q)
{
    return q.toBr(3);
}
QString DH(const QDateTime &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
}

// Widths and fixed texts that differ between the two papers. The parts of a row have to add up to
// the paper: on 48 columns a charge row is a label of 38, a colon and a value of 9. The texts hold
// accented UTF-8 and must be read with fromUtf8.
struct Largura {
    int rua, bairro, descricao, opcional;
    const char *cabecalhoDescricao, *cabecalhoQuantidade, *fracao;
    const char *subTotal, *descontoLinha;
    int rotuloTaxa;
    int rotuloPagamento, rotuloTroco, valorParcela;
    const char *cabecalhoParcelas;
};

// An instalment row shows how the numbers fit: document 18, date 10 and value 20 make 48.
const Largura L48{40, 48, 23, 44,
                  "Descrição do item          Valor  Qtde.    Total",
                  "Qtde.  Descrição do item          Valor    Total",
                  "</ce><n>---------------- Item Fracionado ---------------</n></ae>",
                  "Sub total.............................:",
                  "Desconto (-)..........................:",
                  38, 39, 16, 20,
                  "Documento         Vencimento               Valor"};
// The same instalment row here is 18 + 10 + 14 = 42, and a charge row is 32 + 1 + 9 = 42.
const Largura L42{34, 40, 17, 40,
                  "Descrição do item   Valor   Qtde.  Total",
                  "Qtde.  Descrição do item   Valor   Total",
                  "</ce><n>------------- Item Fracionado ------------</n></ae>",
                  "Sub total.....................:",
                  "Desconto (-)...................:",
                  32, 31, 12, 14,
                  "Documento         Vencimento         Valor"};

// The quantity arrives as text because whole items pass a number with three decimals and
// fractional ones pass their fraction as stored. In variation 1 the description is followed by
// price 9, quantity 7 and total 9: 23 + 25 = 48, or 17 + 25 = 42.
QString linhaItem(const CupomItem &it, const QString &quantidade, int variacao, int largura)
{
    if (variacao == 1)
        return L(core::QuebraLinhaItemCupom(it.descricao_item, largura, QString(),
                                            A(V(it.vlrvenda), "D", 9) + A(quantidade, "D", 7) + A(V(it.valor_total), "D", 9)));
    // Any other variation puts the quantity in front: 7 + 23 + 18 = 48, or 7 + 17 + 18 = 42. The
    // column heading chosen in TextoCupomPOS tests the same value and must stay in step with this.
    return L(core::QuebraLinhaItemCupom(it.descricao_item, largura, A(quantidade, "E", 7),
                                        A(V(it.vlrvenda), "D", 9) + A(V(it.valor_total), "D", 9)));
}

QString opcionais(const CupomItem &it, int largura)
{
    QString s;
    for (const QString &o : it.opcionais)
        s += QStringLiteral("<n>") + L(core::QuebraLinhaItemCupom(o, largura, QStringLiteral("    "), QString()))
             + QStringLiteral("</n>") + CRLF;
    return s;
}

QString banner()
{
    // The bold tag opened on the first line is closed at the end of the second, so the two lines
    // belong together.
    return QStringLiteral("</zera>") + CRLF + QStringLiteral("</ce><n>*** CUPOM PARA SIMPLES CONFERENCIA ***") + CRLF
           + QStringLiteral("</ce>*** NAO É DOCUMENTO FISCAL *** </n>") + CRLF;
}

// The name, the address line and the remarks come from the sale; the number, district, city,
// reference point and telephones come from the customer record.
QString clienteDelivery(const CupomVenda &v, const CupomCliente &c, bool q48)
{
    QString s;
    s += QStringLiteral("<n>CLIENTE: </n>") + L(v.nome_cliente) + CRLF;
    s += QStringLiteral("<n>END.: </n>") + L(v.endereco) + CRLF;
    s += QStringLiteral("<n>NRO.: </n>") + LA(c.endereco_numero, "E", 10)
         + (q48 ? QStringLiteral("<n>COMPL.:</n>") + LA(c.endereco_complemento, "E", 63)
                : QStringLiteral("<n>COMPL.: </n>") + LA(c.endereco_complemento, "E", 10))
         + CRLF;
    const int w = q48 ? 40 : 38;
    s += QStringLiteral("<n>BAIRRO: </n>") + LA(c.bairro, "E", w) + CRLF;
    s += QStringLiteral("<n>CIDADE: </n>") + LA(c.cidade_desc, "E", w) + CRLF;
    s += QStringLiteral("<n>PONTO DE REFERÊNCIA: </n>") + L(c.endereco_referencia) + CRLF;
    s += QStringLiteral("<n>TELEFONES.: </n>") + CRLF;
    s += LA(c.telefone1, "E", 14) + QStringLiteral(" | ") + LA(c.telefone2, "E", 14) + QStringLiteral(" | ") + L(c.celular1) + CRLF;
    // The bold opened here stays on through the remarks and is closed by the last line of the
    // block. A sale without the delivery fee flag is marked as collected at the counter.
    s += QStringLiteral("<n>OBS.: ") + (v.b_taxa_entrega ? QString() : QStringLiteral("RETIRADA NO BALCÃO") + CRLF)
         + L(v.observacoes) + CRLF;
    s += QStringLiteral("</n></linha_simples>") + CRLF;
    return s;
}

} // namespace

// An unknown company gives empty fields instead of an error, and the coupon is then printed with a
// blank header.
CupomEmpresa CarregaEmpresaCupom(core::Connection &c, int emp_001)
{
    const core::Result r = c.exec(QStringLiteral("select emp_003, cep_004, emp_007, cep_003, emp_013 from empresas "
                                                 "where emp_001 = :emp"),
                                  core::Params{{QStringLiteral("emp"), emp_001}});
    CupomEmpresa e;
    if (!r.isEmpty()) {
        e.emp_003 = r.field(0, QStringLiteral("emp_003")).asString();
        e.cep_004 = r.field(0, QStringLiteral("cep_004")).asString();
        e.emp_007 = r.field(0, QStringLiteral("emp_007")).asString();
        e.cep_003 = r.field(0, QStringLiteral("cep_003")).asString();
        e.emp_013 = r.field(0, QStringLiteral("emp_013")).asString();
    }
    return e;
}

// Collects what the coupon needs from the session in one place, so TextoCupomPOS does not read it
// itself.
ContextoCupom ContextoCupomSessao()
{
    ContextoCupom ctx;
    ctx.empresa = CarregaEmpresaCupom(core::conexao(), core::RecProj().iEmp);
    ctx.operador = core::RecProj().sUsuario;
    ctx.infoSistema = core::RecProj().sInfoDevSistema2;
    ctx.versao = QCoreApplication::applicationVersion();
    // The main menu may not exist, in which case the touch layout counts as off.
    ctx.usa_touch = core::frmMenu() && core::frmMenu()->usa_touch;
    return ctx;
}

QString TextoCupomPOS(const DadosCupom &d, const OpcoesCupom &o, int colunas, const ContextoCupom &ctx)
{
    // An empty text means an unsupported width. ImprimeCupomPOS checks the width beforehand to
    // show a message.
    if (colunas != 48 && colunas != 42)
        return {};
    const bool q48 = colunas == 48;
    const Largura &w = q48 ? L48 : L42;
    const CupomVenda &v = d.venda;
    // The type decides the header, the charge label and the payment prefix. M and C are treated
    // alike, D is delivery and P is checkout; any other value, an empty one included, takes the
    // general branches.
    const QString tipo = v.tipo_venda.toUpper();
    const bool mesa = tipo == QLatin1String("M") || tipo == QLatin1String("C");
    const bool delivery = tipo == QLatin1String("D");
    const bool checkout = tipo == QLatin1String("P");
    const bool temCliente = d.cliente.has_value();

    // 1, 2: banner and company header
    QString s = banner();
    if (!o.suprimir_cabecalho_rodape_cupom) {
        const CupomEmpresa &e = ctx.empresa;
        s += QStringLiteral("</ae>") + L(e.emp_003) + CRLF + LA(e.cep_004, "E", w.rua) + LA(e.emp_007, "E", 8) + CRLF
             + LA(e.cep_003, "E", w.bairro) + CRLF + QStringLiteral("FONE: ") + LA(e.emp_013, "E", 40) + CRLF + R;
    }

    // 3: sale header
    if (mesa) {
        s += QStringLiteral("<n>") + L(v.descricao_mesa) + QStringLiteral("</n>") + CRLF;
        if (!q48) {
            s += QStringLiteral("Abertura: ") + DH(v.data_abertura) + CRLF + QStringLiteral("Fechamento: ") + DH(v.data_atual) + CRLF;
        } else if (o.Pre_Fechamento) {
            s += QStringLiteral("Cliente:    ") + CRLF + QStringLiteral("Garçon:     ") + L(v.garcon) + CRLF
                 + QStringLiteral("Abertura:   ") + DH(v.data_abertura) + CRLF + QStringLiteral("Fechamento: ")
                 + DH(v.data_atual) + CRLF + R;
        } else {
            s += QStringLiteral("Abertura: ") + DH(v.data_abertura) + CRLF + QStringLiteral("Fechamento: ") + DH(v.data_atual)
                 + CRLF + QStringLiteral("Cupom: ") + L(v.numero_cupom) + CRLF + QStringLiteral("Garçon: ") + L(v.garcon)
                 + CRLF + QStringLiteral("Operador: ") + L(ctx.operador) + CRLF + R;
        }
    } else if (checkout) {
        s += QStringLiteral("Venda:") + L(v.nro_venda) + CRLF + QStringLiteral("Cupom: ") + L(v.numero_cupom) + CRLF
             + QStringLiteral("Data: ") + DH(v.data_abertura) + CRLF + QStringLiteral("Operador: ") + L(ctx.operador) + CRLF
             + QStringLiteral("Vendedor: ") + L(v.nome_vendedor) + CRLF + R;
    } else if (delivery) {
        // On 48 columns the number and time of a delivery are printed with the customer instead.
        // On 42 columns these lines survive only when there is no customer, because the customer
        // block below restarts the text.
        if (!q48 && !o.suprimir_cabecalho_rodape_cupom)
            s += QStringLiteral("Venda: ") + L(v.nro_venda) + CRLF + QStringLiteral("Data: ") + DH(v.data_abertura) + CRLF
                 + QStringLiteral("Cupom: ") + L(v.numero_cupom) + CRLF;
    } else if (q48) {
        s += QStringLiteral("Venda: ") + L(v.nro_venda) + QStringLiteral(" Cupom: ") + L(v.numero_cupom) + CRLF
             + QStringLiteral("Data: ") + DH(v.data_abertura) + CRLF + QStringLiteral("Operador: ") + L(ctx.operador) + CRLF + R;
    } else {
        s += QStringLiteral("Cupom: ") + L(v.numero_cupom) + CRLF + QStringLiteral("Operador: ") + L(ctx.operador) + CRLF + R;
    }

    // 4: customer
    if (temCliente) {
        const CupomCliente &c = *d.cliente;
        if (!delivery) {
            s += QStringLiteral("Cliente:  ") + L(c.nome) + CRLF + QStringLiteral("Endereço: ") + L(c.endereco) + CRLF
                 + QStringLiteral("Bairro:   ") + L(c.bairro) + CRLF + QStringLiteral("Cidade:   ") + L(c.cidade_desc) + CRLF
                 + QStringLiteral("Telefone: ") + L(c.telefone1) + CRLF + QStringLiteral("CPF:      ") + L(c.cpf) + CRLF + R;
        } else if (q48) {
            s += R + QStringLiteral("<c><e><n>PEDIDO:") + L(v.nro_venda) + QStringLiteral("    Hrs:")
                 + v.data_abertura.toString(QStringLiteral("hh:mm")) + QStringLiteral(" </c></n></e>") + CRLF + R;
            s += clienteDelivery(v, c, true);
        } else {
            // The 42-column delivery ticket starts over without the headers.
            s = banner() + QStringLiteral("</ae>") + (v.b_taxa_entrega ? QString() : QStringLiteral("RETIRADA NO BALCÃO") + CRLF) + R;
            s += clienteDelivery(v, c, false);
        }
    }

    // 5, 6: items
    s += QString::fromUtf8(o.variacao_relatorio == 1 ? w.cabecalhoDescricao : w.cabecalhoQuantidade) + CRLF + R;
    for (const CupomItem &it : d.itens)
        s += linhaItem(it, Q(it.qtdevenda), o.variacao_relatorio, w.descricao) + CRLF + opcionais(it, w.opcional);

    // 7: fractional items
    if (!d.fracionados.isEmpty()) {
        s += R;
        for (int i = 0; i < d.fracionados.size(); ++i) {
            const CupomItem &it = d.fracionados[i];
            // A heading is printed whenever the group differs from the previous item's, so the
            // list must arrive with the parts of one item next to each other. Groups 7, 7, 9 give
            // a heading before the first and third parts and a rule after the second.
            if (i == 0 || it.item_fracionado != d.fracionados[i - 1].item_fracionado)
                s += QString::fromUtf8(w.fracao) + CRLF;
            s += linhaItem(it, it.qtd_fracao, o.variacao_relatorio, w.descricao) + CRLF + opcionais(it, 44);
            if (i + 1 < d.fracionados.size() && d.fracionados[i + 1].item_fracionado != it.item_fracionado)
                s += R;
        }
    }

    // 8: charges by kind
    const QString rotuloTaxa = mesa ? QStringLiteral("Taxa de serviço (+)")
                               : delivery ? QStringLiteral("Taxa de Entrega (+)")
                                          : QStringLiteral("Acréscimos (+)");
    // Prepared here but placed later, the first before the total and the second after the item
    // count. For sales that are not M or C both stay empty and add nothing.
    QString couvertGorjeta, pessoas;
    if (mesa) {
        // A zero amount prints no line.
        if (v.total_couvert > Currency())
            couvertGorjeta += LA(o.mensagem_couvert, "E", 38, QLatin1Char('.')) + QStringLiteral(":") + A(V(v.total_couvert), "D", 9) + CRLF;
        if (v.gorjeta > Currency())
            couvertGorjeta += A(QStringLiteral("GORJETA OFERECIDA"), "E", 38, QLatin1Char('.')) + QStringLiteral(":")
                              + A(V(v.gorjeta), "D", 9) + CRLF;
        pessoas = QStringLiteral("Qtde. de pessoas: ") + QString::number(v.nro_pessoas) + CRLF + QStringLiteral("Total por pessoa: ")
                  + QStringLiteral("R$") + V(v.valor_pessoa) + CRLF;
    }

    // 9: totals
    s += R + QString::fromUtf8(w.subTotal) + A(V(v.total_itens), "D", 9) + CRLF + QStringLiteral("    Desconto nos itens: ")
         + V(v.valor_desconto_itens) + CRLF;
    if (!o.Pre_Fechamento)
        s += QString::fromUtf8(w.descontoLinha) + A(V(v.desconto), "D", 9) + CRLF;
    // The two branches print different fields: valor_tx here, acrescimo below. A general or
    // checkout sale on 48 columns with the touch layout also takes valor_tx, under the label
    // "Acréscimos (+)"; on 42 columns the touch setting has no effect.
    if (mesa || delivery || (q48 && ctx.usa_touch))
        s += A(rotuloTaxa, "E", w.rotuloTaxa, QLatin1Char('.')) + QStringLiteral(":") + A(V(v.valor_tx), "D", 9) + CRLF;
    else
        s += A(QStringLiteral("Acréscimos (+)"), "E", w.rotuloTaxa, QLatin1Char('.')) + QStringLiteral(":") + A(V(v.acrescimo), "D", 9) + CRLF;

    // 10: total block
    s += couvertGorjeta;
    // The label and the value take 12 characters each. The 24 together fill half of the 48
    // columns, which leaves room for the <e> tag; the 42-column line is printed without it.
    if (q48)
        s += A(QStringLiteral("_______________"), "D", 48) + CRLF + QStringLiteral("<n><e>TOTAL PEDIDO")
             + A(QStringLiteral("R$ ") + V(v.valor_total_venda), "D", 12) + QStringLiteral("</e></n>") + CRLF;
    else
        s += A(QStringLiteral("_______"), "D", 32) + CRLF + QStringLiteral("<n>TOTAL PEDIDO")
             + A(QStringLiteral("R$ ") + V(v.valor_total_venda), "D", 12) + QStringLiteral("</n>") + CRLF;
    s += R + QStringLiteral("Qtde. de itens: ") + QString::number(v.nro_itens) + CRLF + pessoas + R;

    // 11: payments
    const QString prefixo = delivery ? QString() : QStringLiteral("TOTAL EM ");
    // The prefix is joined to the name before fitting, so both share the label width: 39 + 9 = 48.
    // A long payment name therefore has less room when the prefix is present.
    for (const CupomPagamento &p : d.pagamentos)
        s += LA(prefixo + p.desc_formapag, "E", w.rotuloPagamento) + A(V(p.valor), "D", 9) + CRLF;

    // A pre-closing coupon leaves out the change, the instalments and the signature line, even
    // when the sale has instalments.
    if (!o.Pre_Fechamento) {
        // 12: change
        s += QStringLiteral("<n><e>") + A(delivery ? QStringLiteral("TROCO") : QStringLiteral("TROCO SOLICITADO"), "E", w.rotuloTroco)
             + A(V(v.valor_troco), "D", 8) + QStringLiteral("</e></n>") + CRLF;
        // 13: instalments and signature
        if (!d.parcelas.isEmpty()) {
            // The signature line belongs to this block, so it appears only for a sale with
            // instalments.
            s += R + QString::fromUtf8(w.cabecalhoParcelas) + CRLF;
            for (const CupomParcela &p : d.parcelas)
                s += LA(p.documento, "E", 18, QLatin1Char('.')) + p.data_vencimento.toString(QStringLiteral("dd/MM/yyyy"))
                     + A(V(p.valor), "D", w.valorParcela, QLatin1Char('.')) + CRLF;
            s += R + CRLF + CRLF + QStringLiteral("</ce>") + core::ReplicarCaracter(QLatin1Char('_'), 40) + CRLF
                 + QStringLiteral("Assinatura do Cliente") + CRLF + QStringLiteral("</zera>");
        }
    }

    // 14, 15: closing message and courier
    if (!o.mensagem_final.trimmed().isEmpty())
        s += R + QStringLiteral("</ce><n>") + L(o.mensagem_final) + QStringLiteral("</n>") + CRLF;
    if (!o.Pre_Fechamento && !o.entregador_delivery.trimmed().isEmpty())
        s += R + QStringLiteral("Entregador: ") + L(o.entregador_delivery) + CRLF;

    // 16: footer
    s += R;
    if (!o.suprimir_cabecalho_rodape_cupom)
        s += QStringLiteral("</ce>") + L(ctx.infoSistema) + CRLF + QStringLiteral("Versão ") + ctx.versao + CRLF + R;

    // 17, 18
    if (!o.mensagem_comanda.trimmed().isEmpty())
        s += CRLF + QStringLiteral("<ce><e><n>") + L(o.mensagem_comanda) + CRLF;
    s += CRLF + QStringLiteral("</corte_total>");
    return s;
}

// Falls back to 48 when the printer has no layout file, and hands the reader 48 as its default as
// well. The value found in a layout is returned as it is, so the caller has to check that it is a
// supported width.
int ColunasCupom(const QString &impressora)
{
    const QString arquivo = LocalizaLayoutImpressora(impressora.toUpper());
    if (arquivo.isEmpty())
        return 48;
    LayoutImpressora padrao;
    padrao.COLUNAS = 48;
    return LerLayoutImpressora(arquivo, padrao).COLUNAS;
}

bool ImprimeCupomPOS(const DadosCupom &dados, const OpcoesCupom &opcoes)
{
    return ImprimeCupomPOS(dados, opcoes, ContextoCupomSessao());
}

bool ImprimeCupomPOS(const DadosCupom &dados, const OpcoesCupom &opcoes, const ContextoCupom &ctx)
{
    const QString impressora = opcoes.impressora.toUpper();
    const int colunas = ColunasCupom(impressora);
    // Checked before both the preview and the print, so neither is reached with an empty text.
    if (colunas != 48 && colunas != 42) {
        const QString detalhe = QStringLiteral("O cupom é impresso em 48 ou 42 colunas; o layout da impressora tem %1.").arg(colunas);
        ReportaFalhaImpressora(QStringLiteral("Erro ao iniciar a impressora:") + impressora + QStringLiteral(" ! Detalhes: "), detalhe,
                               QStringLiteral("Erro ao iniciar a impressora:") + impressora + QStringLiteral("! Detalhes:\n") + detalhe);
        return false;
    }
    const QString texto = TextoCupomPOS(dados, opcoes, colunas, ctx);
    // The preview ends the call with true: this function then neither configures the printer nor
    // uses the number of copies.
    if (opcoes.pre_visualizar_relatorio) {
        TfrmVisualizaRelatorioTexto tela(nullptr, impressora, texto);
        core::dialogs().exec(&tela);
        return true;
    }
    if (!ConfiguraImpressoraPOS(impressora))
        return false;
    // Each copy is sent as a job of its own, with its own cut at the end. A count of zero or less
    // sends nothing and still returns true.
    for (int i = 0; i < opcoes.numero_vias; ++i)
        impressorasPOS().DAZuPosPrinter1.Imprimir(texto, false, true, true, 1);
    return true;
}

bool AbrirGaveta(bool abortar_a_erro)
{
    platform::TDAZuPosPrinter &d = impressorasPOS().DAZuPosPrinter1;
    try {
        // The device is shared with the coupon printer and may still be active there, so it is
        // released before the model and port change. It is left set to the drawer's values
        // afterwards; ImprimeCupomPOS calls ConfiguraImpressoraPOS before each print.
        d.Desativar();
        // The setting holds the ordinal of the model, so the order of that enumeration is part of
        // the stored data; 0 is used when nothing is stored.
        d.setModelo(platform::ModeloDeOrdinal(chaves::CBMODELOIMPGAVETA.ler(0)));
        d.setPorta(chaves::CBPORTAIMPGAVETA.ler());
        d.Ativar();
        d.AbrirGaveta(1);
        d.Desativar();
        return true;
    } catch (const std::exception &e) {
        core::MessageRequest req;
        req.title = QStringLiteral("Atenção");
        req.icon = core::MsgIcon::Warning;
        req.text = QStringLiteral("Erro ao abrir a gaveta, verifique as configurações! Detalhes do erro:\n")
                   + QString::fromUtf8(e.what());
        core::dialogs().message(req);
        // The device may have failed halfway and still be active. An error while releasing it is
        // swallowed, since the original one has already been shown.
        try {
            d.Desativar();
        } catch (...) {
        }
    }
    // Reached only after a failure, once the message was shown and the device released. The caller
    // chooses between an abort that stops its own operation and a plain false.
    if (abortar_a_erro)
        throw core::Abort();
    return false;
}

} // namespace settings_print
