/*
 * Turns queued sale items into production tickets, prints them and marks them as printed. A pass
 * lists the pending rows, loads each row's items into a Ticket, builds tagged text or a graphic
 * report according to the printer's mode, prints it, and only then sets ITE_008 to 'S'. A printing
 * failure warns the user and takes the items out of the queue, while a printer whose set-up does
 * not load leaves them queued. The event pass prints one ticket per unit instead, and the
 * pre-closing pass hands flagged sales to the installed ImpressaoConta, which must be set first.
 */
#include "settings_print/ImpressaoProducao.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "core/uMenu.h"
#include "platform/DAZuPosPrinter.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/RelatorioBobina.h"
#include "settings_print/TfrmVisualizaRelatorioTexto.h"

#include <QEventLoop>
#include <QTimer>

#include <cmath>

namespace settings_print {

namespace {

const QString CRLF = QStringLiteral("\r\n");
// R carries its own line end, while RD does not, so code that uses RD adds CRLF or further tags
// after it.
const QString R = QStringLiteral("</linha_simples>\r\n");
const QString RD = QStringLiteral("</linha_dupla>");

// Applied to variable text such as product names, notes and places before it joins the ticket. The
// formatting tags are concatenated outside the call, because they must reach the printer as tags
// and not as literal text.
QString L(const QString &t)
{
    return platform::TextoLiteralPOS(t);
}

// Returned by reference so that setEspera can assign through it. It starts empty, and espera takes
// that as the sign to use its own event loop.
Espera &esperaInstalada()
{
    static Espera e;
    return e;
}

// A reference to the pointer, so setImpressaoConta can replace it. The object is not owned here,
// and null means that no bill printer is installed.
ImpressaoConta *&contaInstalada()
{
    static ImpressaoConta *c = nullptr;
    return c;
}

// A name with no entry among the keys gives an empty string instead of an error.
QString chaveTexto(const QString &nome)
{
    const EntradaChave *c = EntradaDaChave(nome);
    return c ? LerChave(*c, ArquivoConfiguracaoChaves()).toString() : QString();
}

// Lines of the print monitor, when the main form shows it.
void registraLog(const QString &texto)
{
    // Printing must work without a main form or monitor panel, hence the null tests. isHidden
    // looks at the panel's own state, so lines are still logged when only its parent window is out
    // of sight.
    core::TfrmMenu *menu = core::frmMenu();
    if (menu && menu->PnlMonitorImpressao && !menu->PnlMonitorImpressao->isHidden())
        menu->registraLog(texto);
}

// A snapshot of the settings read once at the start of a pass, so a change made while the pass
// waits between copies does not affect the tickets still to come.
struct Configuracao {
    bool ingrMesa, ingrDelivery, ingrComanda, replica;
    FormatoTicket formato;
    int vias;
    static Configuracao ler()
    {
        Configuracao c;
        c.ingrMesa = chaves::CKIMPRIMIRINGREDIENTESCOZINHAMESA.ler();
        c.ingrDelivery = chaves::CKIMPRIMIRINGREDIENTESCOZINHADELIVERY.ler();
        c.ingrComanda = chaves::CKIMPRIMIRINGREDIENTESCOZINHACOMANDA.ler();
        c.replica = chaves::CKREPLICAIMPRESSAOCOZINHA.ler();
        c.formato.enderecoCliente = chaves::CKIMPRIMIRDADOSENDCLIENTECOZINHADELIVERY.ler();
        c.formato.expandido = chaves::CKIMPRESSAOPRODUCAOEXPANDIDO.ler();
        c.formato.valores = chaves::CKVALORESIMPRESSAO.ler();
        // Zero or a negative setting becomes one copy. imprimeEscPos relies on this: with no
        // copies its loop would print nothing and the ticket would be reported as failed.
        c.vias = qMax(1, chaves::SEQTDEVIASPRODUCAO.ler());
        return c;
    }
    // Counter sales have no ingredient setting of their own: none are printed.
    bool ingredientes(const QString &tipo) const
    {
        if (tipo == QLatin1String("M"))
            return ingrMesa;
        if (tipo == QLatin1String("D"))
            return ingrDelivery;
        if (tipo == QLatin1String("C"))
            return ingrComanda;
        return false;
    }
};

// Gives the opening or closing expanded-print tag, or nothing in normal print. The opening and
// closing calls must use the same FormatoTicket, or a tag would be left unpaired.
QString tags(const FormatoTicket &f, bool abre)
{
    return f.expandido ? (abre ? QStringLiteral("<e>") : QStringLiteral("</e>")) : QString();
}

QString dataHoraAgora()
{
    return core::agora().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
}

// The items of a sale not yet printed, active, on the given printers, with their details.
QList<ItemTicket> carregaItens(core::Connection &c, Ticket &t, int venda, int emp, const QList<int> &impressoras,
                               bool ingredientes)
{
    // The printer numbers travel as one text parameter, so {2, 5} becomes "2,5" and the query
    // turns it back into an integer array.
    QStringList lista;
    for (int i : impressoras)
        lista << QString::number(i);
    // The quantity is quantidade_impressao when it is not zero, otherwise the full ite_002: with 2
    // and 5 the ticket says 2, with 0 and 5 it says 5. ITE_011 is not tested here, only ITE_008,
    // so an unprinted item is loaded even if it was not what queued the sale.
    // desc_tamanho_material is joined by company alone, so it must hold a single row per company
    // or the items would repeat.
    const core::Result r = c.exec(QStringLiteral(
        "select case ven.ven_024 when 'M' then coalesce(mes.mes_003::text, '') when 'D' then 'DELIVERY' "
        "         when 'C' then 'COMANDA ' || coalesce(ven.ven_026::text, '') else 'VENDA' end as mesa_delivery, "
        "  coalesce(ven.ven_029::text, '') as nro_venda, coalesce(ven.mapa, '') as local, ite.ite_001 as item, "
        "  ite.mat_001 as cod_produto, "
        "  ") + SqlProdutoComTamanho(QStringLiteral("ite"), QStringLiteral("mat")) + QStringLiteral(" as produto, "
        "  coalesce(ite.ite_005, 0) as valor, coalesce(ite.ite_006, '') as observacao, "
        "  case when usu.usu_002 is null then '' else 'GARÇOM: ' || usu.usu_002 end as garcom, "
        "  coalesce(ite.item_fracionado, 0) as item_fracionado, "
        "  coalesce(nullif(ite.quantidade_impressao, 0), ite.ite_002, 0) as quantidade, "
        "  ven.ven_024 as tipo_venda, coalesce(ven.ven_027, '') as nome_mesa, coalesce(ven.b_taxa_entrega, true) as b_taxa_entrega, "
        "  ven.data_agendamento, ven.hora_agendamento "
        "from vendaitem ite "
        "join venda ven on ven.ven_001 = ite.ven_001 and ven.emp_001 = ite.emp_001 "
        "left join materiais mat on mat.mat_001 = ite.mat_001 and mat.emp_001 = ite.emp_001 "
        "left join desc_tamanho_material dt on dt.id_empresa = ite.emp_001 "
        "left join mesa mes on mes.mes_001 = ven.ven_025 and mes.emp_001 = ven.emp_001 "
        "left join usuarios usu on usu.usu_001 = ite.gar_001 "
        "where ite.ven_001 = :ven and ite.emp_001 = :emp and ite.ite_008 = 'N' and ite.sit_001 = 4 "
        "  and ite.ite_013 = any(string_to_array(:imp, ',')::int[]) "
        "order by ite.ite_001"),
        core::Params{{QStringLiteral("ven"), venda}, {QStringLiteral("emp"), emp}, {QStringLiteral("imp"), lista.join(QLatin1Char(','))}});
    QList<ItemTicket> itens;
    for (int i = 0; i < r.rowCount(); ++i) {
        auto f = [&](const char *n) { return r.field(i, QLatin1String(n)); };
        // The sale's columns repeat on every row, so the header is taken from the first. With no
        // rows the ticket header stays untouched, and callers must test for an empty item list
        // before using it.
        if (i == 0) {
            t.mesa_delivery = f("mesa_delivery").asString();
            t.nro_venda = f("nro_venda").asString();
            t.local = f("local").asString();
            t.tipo_venda = f("tipo_venda").asString();
            t.nome_mesa = f("nome_mesa").asString();
            t.b_taxa_entrega = f("b_taxa_entrega").asBool();
            t.data_agendamento = f("data_agendamento").asDateTime().date();
            t.hora_agendamento = f("hora_agendamento").asTime();
        }
        t.garcom = f("garcom").asString(); // the ticket shows the last item's waiter
        ItemTicket it;
        it.item = f("item").asInt();
        it.cod_produto = f("cod_produto").asInt();
        it.produto = f("produto").asString();
        it.valor = QStringLiteral("R$ ") + f("valor").asCurrency().toBr(2, true);
        it.item_fracionado = f("item_fracionado").asInt();
        // The number is kept beside its printed form because the event pass needs it to work out
        // how many copies to print, which a text such as "1/2" could not give.
        it.qtdNumerica = f("quantidade").asQuantity();
        it.quantidade = QuantidadeTicket(it.qtdNumerica, it.item_fracionado > 0);
        const QString obs = f("observacao").asString();
        if (!obs.isEmpty())
            it.observacoes << QStringLiteral("OBS.: ") + obs;
        itens << it;
    }
    // The details are read in a second loop, with separate queries for each item. The observations
    // already hold the item's note, so the optionals are listed after it.
    for (ItemTicket &it : itens) {
        if (ingredientes) {
            const core::Result g = c.exec(QStringLiteral(
                "select coalesce(co.descricao, '') as descricao, coalesce(mc.quantidade, 0) as quantidade, coalesce(u.uni_003, '') as unidade "
                "from materiais_composicao mc "
                "join composicao co on co.id_composicao = mc.id_composicao and co.id_empresa = mc.id_empresa "
                "left join unidades u on u.uni_001 = co.id_unidade and u.emp_001 = co.id_empresa "
                "where mc.id_material = :mat and mc.id_empresa = :emp order by co.descricao"),
                core::Params{{QStringLiteral("mat"), it.cod_produto}, {QStringLiteral("emp"), emp}});
            for (int i = 0; i < g.rowCount(); ++i)
                it.ingredientes << IngredienteTicket{g.field(i, QStringLiteral("descricao")).asString(),
                                                     g.field(i, QStringLiteral("unidade")).asString(),
                                                     g.field(i, QStringLiteral("quantidade")).asQuantity().toBr(3)};
        }
        // Optionals of a whole item; a fractional group's optionals on its last item only.
        int ultimoDoGrupo = 0;
        // The highest active item number of the group, counted over the whole sale whatever the
        // printer or print state. With group 3 made of items 7, 8 and 9, this gives 9, and items 7
        // and 8 leave the loop at the next test without optionals.
        if (it.item_fracionado > 0)
            ultimoDoGrupo = c.exec(QStringLiteral("select coalesce(max(ite_001), 0) from vendaitem where ven_001 = :ven and emp_001 = :emp "
                                                  "and item_fracionado = :g and sit_001 = 4"),
                                   core::Params{{QStringLiteral("ven"), venda}, {QStringLiteral("emp"), emp}, {QStringLiteral("g"), it.item_fracionado}})
                                .field(0, 0).asInt();
        if (it.item_fracionado > 0 && ultimoDoGrupo != it.item)
            continue;
        // For a fractional item the case picks the optionals of all active items in its group,
        // which is why only one item of the group may run it. For a whole item :g is 0 and just
        // its own optionals match.
        const core::Result o = c.exec(QStringLiteral(
            "select o.descricao from vendaitemopcional vo "
            "join opcional o on o.id_opcional = vo.id_opcional and o.id_empresa = vo.id_empresa "
            "join vendaitem vi on vi.ven_001 = vo.id_venda and vi.emp_001 = vo.id_empresa and vi.ite_001 = vo.id_vendaitem "
            "where vo.id_venda = :ven and vo.id_empresa = :emp and "
            "  (case when :g > 0 then vi.item_fracionado = :g and vi.sit_001 = 4 else vo.id_vendaitem = :ite end) "
            "order by vo.id_vendaitem, o.descricao"),
            core::Params{{QStringLiteral("ven"), venda}, {QStringLiteral("emp"), emp}, {QStringLiteral("g"), it.item_fracionado},
                         {QStringLiteral("ite"), it.item}});
        for (int i = 0; i < o.rowCount(); ++i)
            it.observacoes << QStringLiteral("OPC.: ") + o.field(i, 0).asString();
    }
    return itens;
}

// A sale without a customer arrives here with id 0. When no row matches, temCliente becomes false
// and the name and address are left alone, so the ticket builders must test temCliente before
// printing them.
void carregaCliente(core::Connection &c, Ticket &t, int cliente, int emp)
{
    const core::Result r = c.exec(QStringLiteral("select coalesce(cli_002, '') as cli_002, coalesce(cep_003, '') as cep_003, "
                                                 "coalesce(cep_004, '') as cep_004 from clientes where cli_001 = :cli and emp_001 = :emp"),
                                  core::Params{{QStringLiteral("cli"), cliente}, {QStringLiteral("emp"), emp}});
    t.temCliente = !r.isEmpty();
    if (t.temCliente) {
        t.cli_002 = r.field(0, QStringLiteral("cli_002")).asString();
        t.cep_003 = r.field(0, QStringLiteral("cep_003")).asString();
        t.cep_004 = r.field(0, QStringLiteral("cep_004")).asString();
    }
}

// Runs after printing, in one transaction, so the items of a ticket are marked together or not at
// all. Setting quantidade_impressao to 0 ends a partial quantity: the next load of the item falls
// back to ite_002.
void marcaImpressos(core::Connection &c, int venda, int emp, const QList<ItemTicket> &itens)
{
    c.transaction([&] {
        for (const ItemTicket &it : itens)
            c.exec(QStringLiteral(" UPDATE VENDAITEM SET ITE_008 = 'S', ITE_011 = 'N', quantidade_impressao=0 WHERE VEN_001 = :VEN"
                                  "   AND ITE_001 = :ITE   AND EMP_001 = :EMP"),
                   core::Params{{QStringLiteral("VEN"), venda}, {QStringLiteral("ITE"), it.item}, {QStringLiteral("EMP"), emp}});
    });
}

// The failure of a row: the warning, then the sale's items of that printer neither printed nor marked.
void falhaLinha(core::Connection &c, int venda, int emp, int impressora, const QString &sistema, const QString &detalhe)
{
    core::aviso(QStringLiteral("Não foi possível imprimir os pedidos na impressora ") + sistema + CRLF
                + QStringLiteral("Detalhes do erro: ") + detalhe);
    // ITE_011 = 'N' removes the items from what pendentes selects, so the same warning does not
    // come back at every timer pass. ITE_008 stays 'N', which still records them as not printed.
    c.exec(QStringLiteral(" UPDATE VENDAITEM SET ITE_008 = 'N', ITE_011 = 'N' WHERE VEN_001 = :VEN  AND ITE_013 = :IMP  AND EMP_001 = :EMP "),
           core::Params{{QStringLiteral("VEN"), venda}, {QStringLiteral("IMP"), impressora}, {QStringLiteral("EMP"), emp}});
}

// The printer component's exception carries its own QString message, so it is looked for first.
// Other exceptions are read as UTF-8, which matches the toStdString used when NenhumaVia is
// thrown.
QString mensagemDe(const std::exception &e)
{
    if (auto *p = dynamic_cast<const platform::EDAZuException *>(&e))
        return p->message();
    return QString::fromUtf8(e.what());
}

// Gives 0 when the printer has no layout file. The result goes straight into
// FormatoTicket::colunas, from which the line widths are worked out.
int colunasLayout(const QString &nome)
{
    const QString arquivo = LocalizaLayoutImpressora(nome);
    return arquivo.isEmpty() ? 0 : LerLayoutImpressora(arquivo).COLUNAS;
}

// The first 7 columns hold the quantity, passed as the line's prefix, and the text gets the rest:
// a width of 48 leaves 41. The quantity is a parameter because event tickets show "1" instead of
// the item's own quantity. The price is added only when the format asks for values.
QString linhaItem(const ItemTicket &it, const FormatoTicket &f, const QString &quantidade)
{
    const QString texto = f.valores ? it.produto + QStringLiteral(" - ") + it.valor : it.produto;
    return tags(f, true) + L(core::QuebraLinhaItemCupom(texto, f.largura() - 7, core::AcertaTexto(quantidade, QStringLiteral("E"), 7), QString()))
           + tags(f, false) + CRLF;
}

// Each note is a separate bold line, indented by four spaces. The tags are opened and closed
// within the line so that they never run into the next item.
QString observacoes(const ItemTicket &it, const FormatoTicket &f)
{
    QString s;
    for (const QString &o : it.observacoes)
        s += tags(f, true) + QStringLiteral("<n>    ") + L(o) + QStringLiteral("</n>") + tags(f, false) + CRLF;
    return s;
}

// The closing </ae> puts the alignment back to the left. Without it the item lines after this
// heading would stay centred.
QString cabecalhoFracao(const FormatoTicket &f)
{
    return tags(f, true) + QStringLiteral("</ce><n>") + core::AcertaTexto(QStringLiteral("ITEM FRACIONADO"), QStringLiteral("C"), f.largura(), QLatin1Char('-'))
           + QStringLiteral("</n>") + tags(f, false) + CRLF + QStringLiteral("</ae>");
}

// The prefix length is taken off the width so that number and waiter share the line. Order 123
// gives "PEDIDO: 123 ", 12 characters, which leaves 36 for the waiter at a width of 48.
QString linhaPedidoGarcom(const Ticket &t, const FormatoTicket &f)
{
    const QString prefixo = QStringLiteral("PEDIDO: ") + t.nro_venda + QStringLiteral(" ");
    return L(core::QuebraLinhaItemCupom(t.garcom, f.largura() - int(prefixo.size()), prefixo, QString()));
}

// Empty without a customer, so callers can append the result unconditionally. The scheduled date
// is printed only for deliveries with a valid date, and only when the caller asks for it; the
// event header does not.
QString linhasCliente(const Ticket &t, const FormatoTicket &f, bool agendamento)
{
    if (!t.temCliente)
        return {};
    const QString E = tags(f, true), e = tags(f, false);
    QString s = E + QStringLiteral("CLIENTE: ") + L(t.cli_002) + e + CRLF;
    if (f.enderecoCliente)
        s += E + L(t.cep_004) + CRLF + L(t.cep_003) + e + CRLF;
    if (agendamento && t.tipo_venda == QLatin1String("D") && t.data_agendamento.isValid())
        s += E + QStringLiteral("DATA AGENDAMENTO: ") + t.data_agendamento.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" ")
             + t.hora_agendamento.toString(QStringLiteral("hh:mm")) + e + CRLF;
    return s;
}

// "QTDE" and its three spaces fill 7 columns, the same width linhaItem gives the quantity, so
// "DESCRIÇÃO" stands above the product names. Changing one means changing the other.
QString cabecalhoColunas(const FormatoTicket &f)
{
    return RD + tags(f, true) + CRLF + QStringLiteral("QTDE   DESCRIÇÃO") + tags(f, false) + CRLF + RD + CRLF;
}

// Begins with </zera> so that formatting left over from an earlier ticket does not carry into this
// one.
QString inicioTicket(const Ticket &t, const FormatoTicket &f, bool modoEvento)
{
    return QStringLiteral("</zera>") + CRLF + RD + CRLF + tags(f, true) + QStringLiteral("<n>") + L(LocalTicket(t, modoEvento))
           + QStringLiteral("</n>") + tags(f, false) + CRLF;
}

// Built from RD and CRLF during static initialization, which follows the order of definition
// within a source file. It must therefore stay below both of them.
const QString FIM = RD + CRLF + QStringLiteral("</corte_total>");

} // namespace

void setEspera(Espera e)
{
    esperaInstalada() = std::move(e);
}

// An installed function replaces the wait completely, including the event loop. Without one,
// timers and other events still run during the wait, so callers should not assume that the rest of
// the program stands still.
void espera(int ms)
{
    if (esperaInstalada()) {
        esperaInstalada()(ms);
        return;
    }
    // The screen keeps repainting while the printer gets its time; typing waits.
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec(QEventLoop::ExcludeUserInputEvents);
}

// The caller keeps ownership and must keep the object alive while it is installed, or pass null
// before destroying it. With null, ImprimePrefechamentoMobile does nothing and the sales keep
// their flag.
void setImpressaoConta(ImpressaoConta *conta)
{
    contaInstalada() = conta;
}

// Builds an SQL expression, not a value. The arguments are table aliases placed directly in the
// text, so they must be fixed names from the code, and the surrounding query must join
// desc_tamanho_material under the alias dt. An item sold by size gets the company's name for it in
// brackets; a size outside the five codes gives empty brackets.
QString SqlProdutoComTamanho(const QString &item, const QString &material)
{
    return QStringLiteral("coalesce(%2.mat_003, '') || case when coalesce(%1.b_venda_tamanho, false) then ' (' || coalesce(case %1.tamanho "
                          "when 'P' then dt.tamanho_p when 'M' then dt.tamanho_m when 'G' then dt.tamanho_g when 'GG' then dt.tamanho_gg "
                          "when 'E' then dt.tamanho_extra end, '') || ')' else '' end")
        .arg(item, material);
}

// raw() counts thousandths, so a half is 500 and a quarter 250. A third cannot be exact: three
// parts that add up to 1000 are 333, 333 and 334, hence the two values for "1/3". Other fractions,
// such as 200, and whole items are printed as numbers with three decimals.
QString QuantidadeTicket(Quantity q, bool fracionado)
{
    if (fracionado) {
        const qint64 m = q.raw();
        if (m == 500)
            return QStringLiteral("1/2");
        if (m == 333 || m == 334)
            return QStringLiteral("1/3");
        if (m == 250)
            return QStringLiteral("1/4");
    }
    return q.toBr(3);
}

// Table 12 named "varanda" gives "12 NOME : VARANDA". A delivery without the delivery fee is
// announced as collected at the counter. The event flag changes only the remaining sale types.
QString LocalTicket(const Ticket &t, bool modoEvento)
{
    const QString tipo = t.tipo_venda.toUpper();
    if (tipo == QLatin1String("M") || tipo == QLatin1String("C"))
        return t.mesa_delivery + QStringLiteral(" NOME : ") + t.nome_mesa.toUpper();
    if (tipo == QLatin1String("D"))
        return t.b_taxa_entrega ? t.mesa_delivery : t.mesa_delivery + QStringLiteral(" - RETIRADA NO BALCÃO");
    return modoEvento ? t.mesa_delivery + QStringLiteral(" Balcão") : t.mesa_delivery;
}

// Joins the parts in the printer's reading order: place, issue data, customer, column heading,
// items, cut. The date and time come in as text, so the same ticket always gives the same output.
QString TextoTicketProducao(const Ticket &t, const FormatoTicket &f, const QString &dataHora)
{
    const QString E = tags(f, true), e = tags(f, false);
    QString s = inicioTicket(t, f, false);
    s += RD + E + CRLF + QStringLiteral("EMISSÃO:") + dataHora + CRLF + QStringLiteral("PEDIDO: ") + t.nro_venda + CRLF + L(t.garcom)
         + CRLF + e + CRLF;
    if (!t.local.isEmpty())
        s += QStringLiteral("LOCALIZACAO:   ") + L(t.local) + CRLF;
    s += linhasCliente(t, f, true);
    s += cabecalhoColunas(f);
    int ultimoGrupo = 0;
    for (int i = 0; i < t.itens.size(); ++i) {
        const ItemTicket &it = t.itens[i];
        // A whole item with ingredients or notes gets a single line before and after it, so that
        // its details are not read as belonging to a neighbour. Plain items follow each other
        // without lines.
        const bool detalhe = !it.ingredientes.isEmpty() || !it.observacoes.isEmpty();
        if (it.item_fracionado > 0) {
            // The heading appears when the group number changes. Items of groups 3, 3 and 4
            // therefore give a heading before the first and before the third.
            if (it.item_fracionado != ultimoGrupo)
                s += cabecalhoFracao(f);
            ultimoGrupo = it.item_fracionado;
        } else if (detalhe) {
            s += R;
        }
        s += linhaItem(it, f, it.quantidade);
        if (!it.ingredientes.isEmpty()) {
            s += QStringLiteral("<n>     INGREDIENTES") + CRLF;
            for (const IngredienteTicket &g : it.ingredientes) {
                // Five spaces and a 7-column quantity make the 12 columns taken off below, so 48
                // columns leave 36 for unit and name. The full colunas is used instead of
                // largura() because ingredient lines carry no expanded tags.
                const QString p = QStringLiteral("     ") + core::AcertaTexto(g.quantidade, QStringLiteral("E"), 7);
                s += L(core::QuebraLinhaItemCupom(g.unidade + QStringLiteral(" ") + g.descricao, f.colunas - 12, p, QString())) + CRLF;
            }
            s += QStringLiteral("</n>");
        }
        s += observacoes(it, f);
        if (it.item_fracionado <= 0) {
            if (detalhe)
                s += R;
        } else if (i + 1 < t.itens.size() && t.itens[i + 1].item_fracionado != it.item_fracionado) {
            // Closes a fractional group when the next item belongs to another group or is whole.
            // After the last item nothing is added, since FIM begins with a double line.
            s += R;
        }
    }
    return s + FIM;
}

// A ticket for a single product: it shows no ingredients and no customer, and the place line is
// printed even when the place is empty. The format passed in must already hold the second
// printer's columns.
QString TextoTicketSegundaImpressora(const Ticket &t, const ItemTicket &item, const FormatoTicket &f, const QString &dataHora)
{
    const QString E = tags(f, true), e = tags(f, false);
    QString s = inicioTicket(t, f, false);
    s += RD + E + CRLF + QStringLiteral("EMISSÃO:") + dataHora + CRLF + linhaPedidoGarcom(t, f) + e + CRLF
         + QStringLiteral("LOCALIZACAO:   ") + L(t.local) + CRLF;
    s += cabecalhoColunas(f);
    s += linhaItem(item, f, item.quantidade);
    s += observacoes(item, f);
    return s + FIM;
}

// Holds what all tickets of a sale have in common, so it is built once and ItemTicketEvento's text
// is appended for each item. It has no cut of its own; that comes with the item part.
QString CabecalhoTicketEvento(const Ticket &t, const FormatoTicket &f, const QString &dataHora)
{
    const QString E = tags(f, true), e = tags(f, false);
    QString s = inicioTicket(t, f, true);
    s += RD + E + CRLF + QStringLiteral("EMISSÃO:") + dataHora + CRLF + linhaPedidoGarcom(t, f) + e + CRLF;
    s += linhasCliente(t, f, false);
    return s + cabecalhoColunas(f);
}

// ultimoGrupo carries the fractional group from one call to the next, so the caller starts it at 0
// for each sale and passes the items in order. The quantity is fixed at "1" because the caller
// prints one copy per unit.
QString ItemTicketEvento(const ItemTicket &it, const FormatoTicket &f, bool primeiro, int &ultimoGrupo)
{
    QString s;
    if (it.item_fracionado > 0) {
        if (it.item_fracionado != ultimoGrupo)
            s += cabecalhoFracao(f);
        ultimoGrupo = it.item_fracionado;
    } else if (!primeiro) {
        s += R;
    }
    s += linhaItem(it, f, QStringLiteral("1"));
    s += observacoes(it, f);
    if (it.item_fracionado <= 0)
        s += R;
    return s + FIM;
}

// The graphic counterpart of TextoTicketProducao, for printers that are not in ESC/POS mode. The
// issue line holds the placeholder [sDataHora], filled from the report variable of the same name,
// so the two names must match.
std::unique_ptr<reports::Report> repImpressaoCozinha(const Ticket &t, const QString &dataHora)
{
    QList<LinhaBobina> l;
    l << LinhaBobina{QStringLiteral("lbMesa"), t.mesa_delivery + QStringLiteral(" ") + t.nome_mesa, true}
      << LinhaBobina{QStringLiteral("lbPedido"), QStringLiteral("PEDIDO: ") + t.nro_venda}
      << LinhaBobina{QStringLiteral("lbEmissao"), QStringLiteral("EMISSÃO: [sDataHora]")}
      << LinhaBobina{QStringLiteral("lbGarcom"), t.garcom}
      << LinhaBobina{QStringLiteral("lbColunas"), QStringLiteral("QTDE   DESCRIÇÃO"), true};
    int grupo = 0, n = 0;
    for (const ItemTicket &it : t.itens) {
        // The running number keeps line names distinct even when a product repeats: the third note
        // of the second item is lbObs2_3.
        const QString id = QString::number(++n);
        if (it.item_fracionado > 0 && it.item_fracionado != grupo)
            l << LinhaBobina{QStringLiteral("lbFracao") + id, QStringLiteral("----- ITEM FRACIONADO -----"), true};
        // Whole items set this back to 0, so a group that resumes after a whole item gets its
        // heading again.
        grupo = it.item_fracionado;
        l << LinhaBobina{QStringLiteral("lbItem") + id, it.quantidade + QStringLiteral("  ") + it.produto + QStringLiteral("  ") + it.valor, true};
        if (!it.ingredientes.isEmpty())
            l << LinhaBobina{QStringLiteral("lbIngr") + id, QStringLiteral("INGREDIENTES")};
        int k = 0;
        for (const IngredienteTicket &g : it.ingredientes)
            l << LinhaBobina{QStringLiteral("lbIngr%1_%2").arg(id).arg(++k),
                             g.quantidade + QStringLiteral(" ") + g.unidade + QStringLiteral(" ") + g.descricao};
        k = 0;
        for (const QString &o : it.observacoes)
            l << LinhaBobina{QStringLiteral("lbObs%1_%2").arg(id).arg(++k), o};
    }
    if (t.temCliente)
        l << LinhaBobina{QStringLiteral("lbCliente"), QStringLiteral("CLIENTE: ") + t.cli_002, true};
    l << LinhaBobina{QStringLiteral("lbFim"), QString(40, QLatin1Char('-'))};
    auto r = RelatorioBobina(QStringLiteral("Pedido ") + t.nro_venda, l);
    r->variables.insert(QStringLiteral("sDataHora"), dataHora);
    return r;
}

// ---- the passes ----

namespace {

struct Pendente {
    int venda, cliente, impressora;
    QString tipo;
};

// Gives one row per sale and printer, in that order; the 4 in the order clause is the printer
// column. In event mode that column is the constant 1, so distinct folds a sale with items on
// printers 2 and 5 into one row instead of two. Only items with ITE_011 = 'S' bring a sale into
// the list.
QList<Pendente> pendentes(core::Connection &c, int emp, bool modoEvento)
{
    const core::Result r = c.exec(QStringLiteral(
        "select distinct ven.ven_001, coalesce(ven.cli_001, 0) as cli_001, ven.ven_024, %1 as ite_013 "
        "from venda ven join vendaitem ite on ite.ven_001 = ven.ven_001 and ite.emp_001 = ven.emp_001 "
        "where ven.emp_001 = :emp and ven.ven_024 in ('M', 'D', 'B', 'C') and ven.ven_023 = 'N' and ite.sit_001 = 4 "
        "  and ite.ite_013 between 1 and 7 and ite.ite_008 = 'N' and ite.ite_011 = 'S' "
        "order by ven.ven_001, 4").arg(modoEvento ? QStringLiteral("1") : QStringLiteral("ite.ite_013")),
        core::Params{{QStringLiteral("emp"), emp}});
    QList<Pendente> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << Pendente{r.field(i, QStringLiteral("ven_001")).asInt(), r.field(i, QStringLiteral("cli_001")).asInt(),
                        r.field(i, QStringLiteral("ite_013")).asInt(), r.field(i, QStringLiteral("ven_024")).asString()};
    return out;
}

// Thrown when no copy of a ticket reached its printer.
struct NenhumaVia : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Needs a ticket with at least one item, because the log takes the last item's product. It returns
// normally once a first-printer copy has succeeded and the replicas and second printers are
// through, and the caller then marks the items.
void imprimeEscPos(core::Connection &c, const Pendente &p, const ImpressoraLogica &imp, const Configuracao &cfg,
                   const FormatoTicket &f, const Ticket &t, const QString &dataHora, int emp)
{
    if (!ConfiguraImpressoraPOS(imp.nome))
        throw core::Abort(); // reported by the loader; the items stay marked for the next pass
    const QString texto = TextoTicketProducao(t, f, dataHora);
    const QString produto = t.itens.last().produto;
    platform::TDAZuPosPrinter &d1 = impressorasPOS().DAZuPosPrinter1;
    int impressas = 0;
    QString ultimoErro;
    for (int v = 0; v < cfg.vias; ++v) {
        espera(1000);
        // Each copy is tried separately, so one failure does not stop the others. With three
        // copies and one error, two are printed and the ticket counts as printed; only when all
        // fail does the last error go to the caller.
        try {
            registraLog(QStringLiteral("Imprimindo Item ") + produto + QStringLiteral(" | Impressora: ") + imp.nome);
            d1.Imprimir(texto, false, true, true, 1);
            ++impressas;
            registraLog(QStringLiteral("Item ") + produto + QStringLiteral(" impresso! | Impressora: ") + imp.nome);
        } catch (const std::exception &e) {
            ultimoErro = mensagemDe(e);
            registraLog(QStringLiteral("Erro ao imprimir pedido ") + t.nro_venda + QStringLiteral("Erro: ") + ultimoErro);
        }
    }
    if (impressas == 0)
        throw NenhumaVia(ultimoErro.toStdString());
    // This loads the kitchen set-up into the same driver, so from here on d1 prints there and no
    // longer on the row's printer. If the set-up does not load, the replica is skipped. Errors
    // from here on are not caught in this function and reach the caller.
    if (cfg.replica && ConfiguraImpressoraPOS(QStringLiteral("COZINHA"))) {
        for (int v = 0; v < cfg.vias; ++v) {
            d1.Imprimir(texto, false, true, true, 1);
            espera(1000);
        }
    }
    // Second printers of the products.
    for (const ItemTicket &it : t.itens) {
        const core::Result r = c.exec(QStringLiteral("select imp_dois from materiais where (mat_001 = :mat) and (emp_001 = :emp) "
                                                     "and (imp_dois is not null) and (imp_dois > 0)"),
                                      core::Params{{QStringLiteral("mat"), it.cod_produto}, {QStringLiteral("emp"), emp}});
        if (r.isEmpty())
            continue;
        // A number that matches no logical printer is skipped, and the remaining items still get
        // their second tickets.
        const ImpressoraLogica *segunda = ImpressoraLogicaPorNumero(r.field(0, 0).asInt());
        if (!segunda)
            continue;
        FormatoTicket f2 = f;
        // The second printer may have another paper width, so its own layout decides the columns.
        // The rest of the format stays as on the first ticket.
        f2.colunas = colunasLayout(segunda->nome);
        const QString texto2 = TextoTicketSegundaImpressora(t, it, f2, dataHora);
        espera(1000);
        // Uses the second driver, which leaves the set-up loaded in the first one as it is.
        if (ConfiguraImpressoraPOS2(segunda->nome))
            impressorasPOS().DAZuPosPrinter2.Imprimir(texto2, false, true, true, 1);
        espera(1000);
    }
    (void)p;
}

void imprimeGrafico(const ImpressoraLogica &imp, const Configuracao &cfg, const Ticket &t, const QString &dataHora)
{
    const QString produto = t.itens.last().produto;
    auto rep = repImpressaoCozinha(t, dataHora);
    // The report is prepared once, and all copies, replicas included, print the same pages. Only
    // the printer name in the job changes between them.
    const reports::PreparedReport preparado = rep->prepare();
    reports::PrintJob job;
    job.printerName = chaveTexto(imp.chaveImpressora);
    job.title = rep->title;
    for (int v = 0; v < cfg.vias; ++v) {
        registraLog(QStringLiteral("Imprimindo Item ") + produto + QStringLiteral(" | Impressora: ") + imp.nome);
        reports::printTarget().print(preparado, job);
        registraLog(QStringLiteral("Item ") + produto + QStringLiteral(" impresso! | Impressora: ") + imp.nome);
        espera(500);
    }
    if (cfg.replica) {
        job.printerName = chaves::CAMIMPCOZINHA.ler();
        for (int v = 0; v < cfg.vias; ++v) {
            reports::printTarget().print(preparado, job);
            espera(500);
        }
    }
}

} // namespace

// The setting governs both passes: when it is off, pre-closing bills are not printed from here
// either. Production tickets go first.
void ImpressaoPedidos::TmImpMobileTimer()
{
    if (!chaves::CKIMPRIMEPEDIDOSCOZINHA.ler())
        return;
    ImprimePedidoProducao();
    ImprimePrefechamentoMobile();
}

void ImpressaoPedidos::ImprimePedidoProducao()
{
    const Configuracao cfg = Configuracao::ler();
    core::Connection &c = core::conexao();
    const int emp = core::RecProj().iEmp;
    const QList<Pendente> linhas = pendentes(c, emp, false);
    // With replication, a sale's first row loads the items of all its queued printers and marks
    // them together. For a sale with rows for printers 2 and 3, the row for 3 then finds no items
    // and is skipped, so nothing is printed twice.
    QHash<int, QList<int>> filtro; // replicate mode: the printers of each sale
    for (const Pendente &p : linhas)
        filtro[p.venda] << p.impressora;

    for (const Pendente &p : linhas) {
        const ImpressoraLogica *imp = ImpressoraLogicaPorNumero(p.impressora);
        if (!imp)
            continue;
        const QString sistema = chaveTexto(imp->chaveImpressora);
        // Errors are handled per row, so one printer's failure does not stop the others.
        // core::Abort is caught separately because falhaLinha would clear ITE_011, and the items
        // would then be missing from the next pass.
        try {
            const QString dataHora = dataHoraAgora();
            Ticket t;
            t.itens = carregaItens(c, t, p.venda, emp, cfg.replica ? filtro.value(p.venda) : QList<int>{p.impressora},
                                   cfg.ingredientes(p.tipo));
            if (t.itens.isEmpty())
                continue; // nothing left to print on this printer (already printed by the sale's first row)
            carregaCliente(c, t, p.cliente, emp);
            FormatoTicket f = cfg.formato;
            f.colunas = colunasLayout(imp->nome);
            if (ModoImpressaoDe(imp->nome) == mdEscPos)
                imprimeEscPos(c, p, *imp, cfg, f, t, dataHora, emp);
            else
                imprimeGrafico(*imp, cfg, t, dataHora);
            // Must stay after the printing calls. Marked earlier, items whose ticket failed would
            // no longer count as pending.
            marcaImpressos(c, p.venda, emp, t.itens);
        } catch (const core::Abort &) {
            // printer not loaded: reported, items stay marked
        } catch (const std::exception &e) {
            falhaLinha(c, p.venda, emp, p.impressora, sistema, mensagemDe(e));
        }
    }
}

void ImpressaoPedidos::ImprimePedidosModoEvento()
{
    // The main form's timer stays off while the pass runs.
    QTimer *timer = core::frmMenu() ? core::frmMenu()->TmImpMobile : nullptr;
    // Remembers whether the timer was running, so that one already stopped is not started at the
    // end. It is false without a main form, which also keeps Religa from using a null timer.
    const bool ligado = timer && timer->isActive();
    if (ligado)
        timer->stop();
    // Restarting in the destructor covers every way out of the pass, including an exception that
    // leaves the function.
    struct Religa {
        QTimer *timer;
        bool ligado;
        ~Religa()
        {
            if (ligado)
                timer->start();
        }
    } religa{timer, ligado};
    const Configuracao cfg = Configuracao::ler();
    core::Connection &c = core::conexao();
    const int emp = core::RecProj().iEmp;
    for (const Pendente &p : pendentes(c, emp, true)) {
        const ImpressoraLogica *imp = ImpressoraLogicaPorNumero(1);
        const QString sistema = chaveTexto(imp->chaveImpressora);
        try {
            const QString dataHora = dataHoraAgora();
            Ticket t;
            // Loads the items of printers 0 to 7 without ingredients. Items on printer 0 do not
            // bring a sale into pendentes, so they are printed here only when the sale also has a
            // queued item on printers 1 to 7.
            t.itens = carregaItens(c, t, p.venda, emp, {0, 1, 2, 3, 4, 5, 6, 7}, false);
            if (t.itens.isEmpty())
                continue;
            carregaCliente(c, t, p.cliente, emp);
            FormatoTicket f = cfg.formato;
            f.colunas = colunasLayout(imp->nome);
            const QString cabecalho = CabecalhoTicketEvento(t, f, dataHora);
            int ultimoGrupo = 0;
            for (int i = 0; i < t.itens.size(); ++i) {
                const ItemTicket &it = t.itens[i];
                const QString texto = cabecalho + ItemTicketEvento(it, f, i == 0, ultimoGrupo);
                // When the set-up does not load, the item is left unmarked and queued for a later
                // pass, and the loop goes on to the next one.
                if (!ConfiguraImpressoraPOS(QStringLiteral("CAIXA")))
                    continue;
                // raw() is in thousandths, so a quantity of 3.000 gives 3000 / 1000 = 3 tickets,
                // each showing "1".
                const int copias = int(it.qtdNumerica.raw() / 1000);
                for (int v = 0; v < copias; ++v)
                    impressorasPOS().DAZuPosPrinter1.Imprimir(texto, false, true, true, 1);
                // Marked item by item, unlike the normal pass. If the third item fails, the first
                // two keep their mark and are not printed again.
                marcaImpressos(c, p.venda, emp, {it});
            }
        } catch (const std::exception &e) {
            falhaLinha(c, p.venda, emp, p.impressora, sistema, mensagemDe(e));
        }
    }
}

void ImpressaoPedidos::ImprimePrefechamentoMobile()
{
    core::Connection &c = core::conexao();
    const int emp = core::RecProj().iEmp;
    const core::Result r = c.exec(QStringLiteral("select ven_001 as id_venda from venda where emp_001 = :emp and sit_001 = 21 "
                                                 "and imprimir_prefechamento_mobile order by ven_001"),
                                  core::Params{{QStringLiteral("emp"), emp}});
    ImpressaoConta *conta = contaInstalada();
    // Without an installed ImpressaoConta the flags are left set, so the sales wait until one is
    // available.
    if (r.isEmpty() || !conta)
        return;
    for (int i = 0; i < r.rowCount(); ++i) {
        const int venda = r.field(i, 0).asInt();
        conta->ImprimeVenda(venda, false);
        // Cleared only after ImprimeVenda returns. If it throws, this sale and those after it keep
        // their flag and are picked up again by the next pass.
        c.exec(QStringLiteral("update venda set imprimir_prefechamento_mobile = false where ven_001 = :ven and emp_001 = :emp"),
               core::Params{{QStringLiteral("ven"), venda}, {QStringLiteral("emp"), emp}});
    }
}

// One shared instance for the whole program, created at the first call.
ImpressaoPedidos &impressaoPedidos()
{
    static ImpressaoPedidos p;
    return p;
}

} // namespace settings_print
