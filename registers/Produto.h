#pragma once
// The product record and its rules, without widgets: the reading statement, the new-record defaults, the
// ordered save checks and the write of the product with its size names and promotion; the price, margin and
// size rules; the happy-hour and promotion checks; the fiscal presets and the NCM check; the ingredient,
// optional and combo links; the sales chart.
#include "core/Currency.h"
#include "core/Database.h"
#include "core/Registro.h"
#include "core/SessaoOperacao.h"

#include <QHash>
#include <QTime>

#include <array>
#include <optional>

namespace registers {

// ---- Prices, margin and sizes ----

// The five sizes in their fixed order: letter, price column, name column.
struct TamanhoProduto {
    const char *letra, *colunaPreco, *colunaNome;
};
const std::array<TamanhoProduto, 5> &tamanhosProduto();
// Index of a size letter ('P', 'M', 'G', 'GG', 'E'); -1 for any other.
int indiceTamanho(const QString &letra);

struct PrecosProduto {
    core::Currency custo;      // mat_012
    core::Currency margem;     // mat_018
    core::Currency venda;      // mat_008
    core::Currency custoIngr;  // mat_006
    bool vendaTamanho = false; // b_venda_tamanho
    QString tamanhoPadrao;     // tamanho_padrao
    std::array<core::Currency, 5> tamanhos{}; // valor_tam_p .. valor_tam_extra
};

// Each change recomputes what depends on it, once: no guard flags are needed.
class RegrasPreco {
public:
    // Price from cost, ingredient cost and margin: the cost itself when the cost or the margin is 0 or less.
    static core::Currency precoPelaMargem(core::Currency custo, core::Currency custoIngr, core::Currency margem);
    // Margin from the price; nothing when cost plus ingredient cost is not above 0.
    static std::optional<core::Currency> margemPeloPreco(core::Currency venda, core::Currency custo,
                                                         core::Currency custoIngr);

    // The cost or the margin was typed: the price follows, and the default size's price with it.
    static void custoOuMargemAlterados(PrecosProduto &p);
    // The price was typed (or set): the margin follows, and the default size's price takes the price.
    static void vendaAlterada(PrecosProduto &p);
    // The composition changed: new ingredient cost, then the price as for a typed cost.
    static void custoComposicao(PrecosProduto &p, core::Currency custoIngr);
    // A size price was typed: with sale by size, the default size's price above 0 becomes the price.
    static void precoTamanhoAlterado(PrecosProduto &p, int indice);
    // The default size was chosen: its price, when above 0, becomes the price.
    static void tamanhoPadraoAlterado(PrecosProduto &p, const QString &letra);
    // The combo's items were summed: cost and price are the sums, no ingredient cost, the margin follows.
    static void totaisCombo(PrecosProduto &p, core::Currency custo, core::Currency venda);
    // Before the write: without sale by size the size prices are 0.
    static void aoGravar(PrecosProduto &p);
};

// The price columns of a record, read and written back (only the values that changed are set).
PrecosProduto lePrecos(const core::RegistroTabela &r);
void gravaPrecos(core::RegistroTabela &r, const PrecosProduto &p);

// ---- Weekly promotion and happy hour ----

// Weekdays Monday to Sunday as the columns name them, and their names in the messages.
const std::array<const char *, 7> &diasSemana();
// Kinds of sale: mesa, delivery, comanda, balcao, pdv.
const std::array<const char *, 5> &tiposVenda();
// The discount column of a weekday (0 Monday) and row (0 UNICO, 1..5 the sizes).
QString colunaDesconto(int dia, int linha);

struct HappyHour {
    bool ativo = false;
    std::array<bool, 7> dias{};
    std::array<bool, 5> tipos{};
    QTime inicial, final;
    core::Currency valor;
};

struct Promocao {
    int tipoDesconto = 0; // 0 percent, 1 amount
    std::array<bool, 7> dias{};
    std::array<bool, 5> tipos{};
    std::array<std::array<core::Currency, 6>, 7> descontos{}; // [weekday][UNICO, P, M, G, GG, extra]
};

enum class CampoRecusa { Nenhum, Codigo, Descricao, Venda, Categoria, Unidade, Setor, HoraFinal, ValorHappyHour, Desconto, Quantidade };

// A refused save: the message, where the cursor goes and, for a discount, its weekday and row.
struct Recusa {
    QString mensagem;
    CampoRecusa campo = CampoRecusa::Nenhum;
    int dia = -1, linha = -1;
    bool esvaziaCodigo = false; // a duplicate code of a new product is emptied
    bool operator==(const Recusa &) const = default;
};

class RegrasPromocao {
public:
    // The happy-hour checks of an active happy hour, in order; nothing when it may be saved.
    static std::optional<Recusa> verificaHappyHour(const HappyHour &hh, const Promocao &promo, core::Currency venda);
    // An inactive happy hour is stored with every flag off, times 00:00 and value 0.
    static void limpaHappyHour(HappyHour &hh);
    // Discounts that do not apply: the UNICO ones with sale by size, the size ones without; the UNICO one of
    // every unticked weekday.
    static void limpaDescontos(Promocao &p, bool vendaTamanho);
    // The promotion checks, in order. Sizes whose price is 0 or less get discount 0 along the way.
    static std::optional<Recusa> verificaPromocao(Promocao &p, bool vendaTamanho,
                                                  const std::array<core::Currency, 5> &precosTamanho,
                                                  core::Currency venda);
};

HappyHour leHappyHour(const core::RegistroTabela &produto);
void gravaHappyHour(core::RegistroTabela &produto, const HappyHour &hh);
Promocao lePromocao(const core::RegistroTabela &promocao);
void gravaPromocao(core::RegistroTabela &promocao, const Promocao &p);

// ---- The product record ----

class RegistroProduto {
public:
    // The product row of (company, id) with its joined read-only values.
    static QString sqlLeitura();
    // The promotion row of (company, product).
    static QString sqlPromocao();
    // The company's size names.
    static QString sqlTamanhos();

    // Defaults of a new product (the id from NovoId, the code = the id).
    static void novoRegistro(core::Connection &c, const core::Sessao &s, core::RegistroTabela &r, bool combo);

    // The product of the company that already has the code (its id and description); `proprio` is excluded.
    struct Duplicado {
        int id = 0;
        QString descricao;
    };
    static std::optional<Duplicado> codigoDuplicado(core::Connection &c, int id_empresa, const QString &codigo,
                                                    int proprio);
    static QString mensagemDuplicado(const Duplicado &d);

    // The eight checks before the write, in order; the first that fails. `editando`: an existing product.
    static std::optional<Recusa> verificaGravacao(core::Connection &c, int id_empresa,
                                                  const core::RegistroTabela &r, bool editando);

    // Writes the product (insert or update), the size names (when given) and the promotion in one
    // transaction; returns the product id. Nothing is written when any of them fails. An update writes only the
    // columns whose value differs from `originais` (the values when the edit began; all columns without them),
    // so what another terminal changed meanwhile in other columns stays.
    static int grava(core::Connection &c, const core::Sessao &s, core::RegistroTabela &produto, bool inserindo,
                     const core::RegistroTabela *tamanhos, core::RegistroTabela &promocao,
                     const QHash<QString, QVariant> *originais = nullptr);
    // The values of the written columns, to compare at the write.
    static QHash<QString, QVariant> valores(core::RegistroTabela &produto);
    // Deletes the product (with its promotion and its own links); throws DbError when the database refuses.
    static void exclui(core::Connection &c, int id_empresa, int id_material);
    // Sets the status (4 active, 3 inactive).
    static void defineSituacao(core::Connection &c, int id_empresa, int id_material, int situacao);
    // The stock of the product in a sector (0 without a row).
    static core::Quantity estoqueSetor(core::Connection &c, int id_empresa, int id_material, int id_setor);
};

// ---- Fiscal data ----

struct PresetFiscal {
    const char *botao;
    int origem;
    const char *cfop;
    int cst, csosn, pis, cofins;
};
// "Definir Isento", "Definir Tributado", "Definir ST", "Definir ST Monofásico".
const std::array<PresetFiscal, 4> &presetsFiscais();
void aplicaPreset(core::RegistroTabela &produto, const PresetFiscal &p);

struct ResultadoNcm {
    bool encontrado = false;     // the NCM is in ibpt, or in the downloaded NCM table
    bool semTabela = false;      // neither table has any row yet: the NCM cannot be checked
    std::optional<QString> cest; // the first CEST of the NCM in code order
};
ResultadoNcm verificaNcm(core::Connection &c, const QString &ncm);
// A full NCM code as written: eight digits, no dots.
bool ncmOitoDigitos(const QString &ncm);

// ---- Ingredients, optionals and combo items ----

// Adds or replaces the ingredient's quantity in one transaction. Quantity must be in (0, 999999].
bool quantidadeIngredienteValida(const std::optional<core::Quantity> &q);
void gravaIngrediente(core::Connection &c, int id_empresa, int id_material, int id_composicao, core::Quantity q);
void excluiIngrediente(core::Connection &c, int id_empresa, int id_material, int id_composicao);
void gravaOpcional(core::Connection &c, int id_empresa, int id_material, int id_opcional);
void excluiOpcional(core::Connection &c, int id_empresa, int id_material, int id_opcional);

struct ItemCombo {
    QString codigo;          // empty: no product chosen
    int id_produto = 0;
    core::Quantity quantidade;
    core::Currency custo, venda; // unit values
};
// The entry boxes' lookups by code (current company).
struct IngredienteEncontrado {
    int id = 0;
    QString descricao, unidade;
    core::Currency custo;
};
std::optional<IngredienteEncontrado> buscaIngrediente(core::Connection &c, int id_empresa, int id_composicao);
struct OpcionalEncontrado {
    int id = 0;
    QString descricao;
    core::Currency valor;
};
std::optional<OpcionalEncontrado> buscaOpcional(core::Connection &c, int id_empresa, int id_opcional);
// An active product that is not a combo, by its code as typed.
struct ProdutoCombo {
    int id = 0;
    QString codigo, descricao;
    core::Currency custo, venda;
};
std::optional<ProdutoCombo> buscaProdutoCombo(core::Connection &c, int id_empresa, const QString &codigo);

// The combo entry's checks in order (the product already in the combo is the fourth).
std::optional<Recusa> verificaItemCombo(core::Connection &c, int id_empresa, int id_combo, const ItemCombo &i);
void gravaItemCombo(core::Connection &c, int id_empresa, int id_combo, const ItemCombo &i);
void excluiItemCombo(core::Connection &c, int id_empresa, int id_combo, int id_produto);
// The sums of the combo's item costs and prices.
std::pair<core::Currency, core::Currency> totaisCombo(core::Connection &c, int id_empresa, int id_combo);

// ---- Sales chart ----

struct FatiaVendas {
    QString mes; // "mm/yyyy"
    core::Quantity quantidade;
};
// Quantities sold per month of the cash register session, from the first day of the month one year back,
// sorted by the label's text.
QList<FatiaVendas> vendasPorMes(core::Connection &c, int id_empresa, int id_material, const QDate &hoje);

} // namespace registers
