/*
 * Finds the price rules that apply to an item at the moment of sale and works out its discount and
 * total. The two searches turn the weekday and the kind of sale into column names, so the rule's
 * own row says when it holds; their reference parameters keep their values when nothing is found.
 * The discount arithmetic needs no database and uses scaled integers, so rounding happens at
 * chosen points.
 */
#include "core/uFuncoesPreco.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Funcao_DB.h"

#include <QTime>

namespace core {

namespace {

// Column suffix of the weekday (ISO numbering, 1 Monday).
QString sufixoDia(int diaSemana)
{
    // A number outside 1 to 7, such as the 0 Qt gives for an invalid date, falls back to Monday
    // and keeps the index inside the table.
    static const char *const dias[] = {"seg", "ter", "qua", "qui", "sex", "sab", "dom"};
    return QLatin1String(dias[(diaSemana >= 1 && diaSemana <= 7 ? diaSemana : 1) - 1]);
}

// Rule column of the kind of sale (without the happy-hour prefix).
QString colunaTipoVenda(const QString &tipo_venda)
{
    const QString t = tipo_venda.toUpper();
    if (t == QLatin1String("M"))
        return QStringLiteral("tipo_mesa");
    if (t == QLatin1String("C"))
        return QStringLiteral("tipo_comanda");
    if (t == QLatin1String("D"))
        return QStringLiteral("tipo_delivery");
    if (t == QLatin1String("B"))
        return QStringLiteral("tipo_balcao");
    return QStringLiteral("tipo_pdv");
}

} // namespace

bool BuscaHappyHour(Connection &c, const Sessao &s, const QString &tipo_venda, int id_produto, Currency &valor)
{
    const QString dia = QStringLiteral("hh_dia_") + sufixoDia(DataServer(c).date().dayOfWeek());
    const QString tipo = QStringLiteral("hh_") + colunaTipoVenda(tipo_venda);
    const QTime t = agora().time();
    // Milliseconds are cut off, so a sale at 18:00:00.400 still falls in a happy hour ending at
    // 18:00:00.
    const QTime hora(t.hour(), t.minute(), t.second());
    const Result r = c.exec(QStringLiteral("select hh_valor from materiais where mat_001=%1 and %2 and %3 and emp_001=%4 "
                                           "and hh_ativar and :hora between hh_inicial and hh_final")
                                .arg(id_produto)
                                .arg(dia, tipo)
                                .arg(s.iEmp),
                            Params{{QStringLiteral("hora"), hora}});
    if (r.isEmpty())
        return false;
    valor = r.field(0, 0).asCurrency();
    return true;
}

bool BuscaPromocao(Connection &c, const Sessao &s, bool venda_tamanho, const QString &tamanho,
                   const QString &tipo_venda, int id_material, Currency &desconto, int &tipo_desconto)
{
    const QString dia = sufixoDia(DataServer(c).date().dayOfWeek());
    QString sufixo = QStringLiteral("padrao");
    if (venda_tamanho && !tamanho.isEmpty()) {
        if (tamanho == QLatin1String("P"))
            sufixo = QStringLiteral("tam_p");
        else if (tamanho == QLatin1String("M"))
            sufixo = QStringLiteral("tam_m");
        else if (tamanho == QLatin1String("G"))
            sufixo = QStringLiteral("tam_g");
        else if (tamanho == QLatin1String("GG"))
            sufixo = QStringLiteral("tam_gg");
        else if (tamanho == QLatin1String("E"))
            sufixo = QStringLiteral("tam_extra");
        else
            return false; // no discount column for another size
    }
    // Column names cannot be bound as parameters, so they are built from the fixed lists above. On
    // a Friday, size G reads desconto_sex_tam_g where dia_sex is true.
    const Result r = c.exec(QStringLiteral("select desconto_%1_%2 as desconto, tipo_desconto from promocao "
                                           "where id_material=%3 and dia_%1 and %4 and id_empresa=%5 order by id_promocao")
                                .arg(dia, sufixo)
                                .arg(id_material)
                                .arg(colunaTipoVenda(tipo_venda))
                                .arg(s.iEmp));
    if (r.isEmpty())
        return false;
    desconto = r.field(0, QStringLiteral("desconto")).asCurrency();
    tipo_desconto = r.field(0, QStringLiteral("tipo_desconto")).asInt();
    return true;
}

void CalculaDescontoItem(int tipo, Currency desconto, Quantity quantidade, Currency valor_unitario,
                         Currency acrescimo, Currency &desconto_valor, Currency &valor_total)
{
    // Exact values in units of 1e-7 (unit price 4 decimals times quantity 3 decimals).
    const __int128 bruto = __int128(valor_unitario.raw()) * quantidade.raw() + __int128(acrescimo.raw()) * 1000;
    // The divisors bring each product to cents. For 2 units at 10.00 with 10 percent off, bruto is
    // 200000000, and times 100000 over 1e11 that gives 200 cents.
    int64_t descontoCentavos = 0;
    if (tipo == 0)
        descontoCentavos = divRound(bruto * desconto.raw(), __int128(100000000000LL), RoundMode::HalfEven);
    else if (tipo == 1)
        descontoCentavos = divRound(__int128(desconto.raw()) * quantidade.raw(), 100000, RoundMode::HalfEven);
    const int64_t totalCentavos = divRound(bruto - __int128(descontoCentavos) * 100000, 100000, RoundMode::HalfEven);

    // Difference, in units of 1e-5, between a 2-decimal unit price times the quantity and the total.
    __int128 diferenca = 0;
    // A zero quantity cannot be a divisor and leaves no difference. For 3 units at 4.00 less 16.67
    // percent, the total is 1000 cents, the unit price rounds to 333, and the difference is 333 *
    // 3000 - 1000000 = -1000, one cent.
    if (quantidade.raw() != 0) {
        const int64_t unitarioCentavos = divRound(__int128(totalCentavos) * 1000, quantidade.raw(), RoundMode::HalfEven);
        diferenca = __int128(unitarioCentavos) * quantidade.raw() - __int128(totalCentavos) * 1000;
    }
    Currency total = Currency::fromCents(totalCentavos);
    Currency valorDesconto = Currency::fromCents(descontoCentavos);
    // 500 is half a cent; smaller differences stay. The example ends with a total of 9.99 and a
    // discount of 2.01, still 12.00 together, because the same amount moves between them.
    if (diferenca >= 500 || diferenca <= -500) {
        const Currency dif = Currency::fromRaw(divRound(diferenca, 10, RoundMode::HalfEven));
        total += dif;
        valorDesconto -= dif;
    }
    desconto_valor = valorDesconto;
    valor_total = total;
}

} // namespace core
