// The action rules by status of the table map and of the item entry screen.
#include "tables/RegrasMesa.h"

#include <gtest/gtest.h>

#include <optional>

using tables::EstadoAcao;

namespace {

// '1' enabled, '0' disabled, '-' kept, one character per action in the order of the screen's table.
template <std::size_t N>
std::string texto(const std::array<EstadoAcao, N> &e)
{
    std::string s;
    for (EstadoAcao a : e)
        s += a == EstadoAcao::Habilitada ? '1' : a == EstadoAcao::Desabilitada ? '0' : '-';
    return s;
}

} // namespace

TEST(acoes, TableMapRulesByStatusAndKind)
{
    // Abertura, Pré Fechamento, Fechar, Transferir, Juntar, Pagamento parcial, Reabrir, Cancelar, Reservar,
    // Alterar título, Clientes, Liberar.
    const struct {
        std::optional<int> status;
        const char *tipo;
        const char *esperado;
    } casos[] = {
        {std::nullopt, "M", "000000000000"}, {std::nullopt, "C", "000000000000"},
        {4, "M", "111000001000"},            {19, "M", "111000001000"},
        {8, "M", "011111011110"},            {8, "C", "011011010110"},
        {21, "M", "011000110100"},           {21, "C", "011000110100"},
        {15, "M", "000000000001"},           {15, "C", "000000000001"},
        {1, "M", "------------"},            {2, "C", "--------0---"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(texto(tables::regrasMapa(c.status, QString::fromLatin1(c.tipo))), c.esperado)
            << (c.status ? *c.status : -1) << c.tipo;
}

TEST(acoes, ItemEntryRulesByStatusAndItems)
{
    // Pré fechamento/Fechar, Reimprimir Produtos, Transferir, Juntar, Pagamento parcial, Cancelar mesa,
    // Inserir item, item actions, Reservar, Inserir Fracionado.
    const struct {
        std::optional<int> status;
        bool itens;
        const char *esperado;
    } casos[] = {
        {std::nullopt, true, "0000000000"}, {4, false, "1000000010"}, {19, true, "1000000010"},
        {8, true, "1111111111"},            {8, false, "1111111011"}, {21, true, "1000010000"},
        {15, true, "0000000000"},           {2, true, "----------"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(texto(tables::regrasLancamento(c.status, c.itens)), c.esperado) << (c.status ? *c.status : -1) << c.itens;
}

TEST(acoes, StatesAreAppliedExceptTheKeptOnes)
{
    std::string aplicado(tables::NumAcoesMapa, '.');
    tables::aplicaEstados(tables::regrasMapa(2, QStringLiteral("C")),
                          [&](int acao, bool habilitada) { aplicado[acao] = habilitada ? '1' : '0'; });
    EXPECT_EQ(aplicado, "........0...");
    tables::aplicaEstados(tables::regrasMapa(8, QStringLiteral("M")),
                          [&](int acao, bool habilitada) { aplicado[acao] = habilitada ? '1' : '0'; });
    EXPECT_EQ(aplicado, "011111011110");
}
