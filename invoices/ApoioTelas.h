#pragma once
// Small pieces shared by the invoice screens: values of record fields, grids and lookups.
#include "core/Currency.h"
#include "core/Dialogs.h"
#include "core/ResultModel.h"
#include "invoices/CalculoNota.h"

#include <QVariant>

#include <initializer_list>
#include <optional>

class QPushButton;
class QTableView;
class QWidget;

namespace invoices {

// The hourglass while an action runs.
class Ampulheta {
public:
    Ampulheta();
    ~Ampulheta();
    Ampulheta(const Ampulheta &) = delete;
    Ampulheta &operator=(const Ampulheta &) = delete;
};

core::Currency moeda(const QVariant &v);
core::Quantity quantidade(const QVariant &v);
// A read-only grid of whole rows with its model.
QTableView *grade(QWidget *pai, const char *nome, core::ResultModel *&modelo);
// A field with its lookup button right beside it, as one widget for a form row or grid cell.
QWidget *campoComBotao(QWidget *pai, QWidget *campo, QPushButton *botao);
// The lookup dialog: the chosen row's first column, or nothing when cancelled. With aoDigitar it lists nothing
// until something is typed and searches at every change (the product catalogue).
std::optional<QVariant> busca(QWidget *owner, const QString &sql, const QVector<int> &visiveis, const QStringList &desc,
                              int preset, const QString &filtro = {}, int largura = 0, int altura = 0, bool aoDigitar = false);

} // namespace invoices

namespace core {
class RegistroTabela;
class Vinculos;
}

namespace invoices {


// The item number of the grid's current row (the first when none is current); 0 for an empty grid.
int itemSelecionado(QTableView *grade, core::ResultModel *m);
// Removes the selected row of a child grid after the confirmation, renumbering the rest; false when the
// user said no.
bool removeLinhaNota(TipoNota tipo, QTableView *grade, core::ResultModel *m, const QString &tabela, int id_nota);
// The save question of a note not yet stored before its first child row; false when the user said no.
bool confirmaSalvarNota(QWidget *owner);
// Writes each column of the list as zero into the record.
void zeraValores(core::RegistroTabela &reg, std::initializer_list<const char *> colunas);
// The header totals of a note (from the items, with freight and insurance apportioned) into its record.
void atualizaTotaisCabecalho(core::RegistroTabela &reg, TipoNota tipo, int id_nota);
// The required-field refusal of a note's header (warning icon, focus on the field).
void verificaObrigatoriosNota(core::RegistroTabela &reg, core::Vinculos &vinc);
// Header money columns every new note starts at zero.
extern const std::initializer_list<const char *> valoresCabecalho;

} // namespace invoices

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace invoices {

// The tab "Transportador / Volumes" of both invoice editors: carrier code with lookup, its name, CNPJ and IE
// (shown, not saved), freight mode, volumes, weights, plate with its state in upper case, RNTC.
struct AbaTransportador {
    QLineEdit *edCodTransportador, *edNomeTransportador, *edCnpjTransportador, *edIeTransportador, *edNumeroVolumes,
        *edQuantidadeVolumes, *edEspecie, *edMarca, *edPesoLiquido, *edPesoBruto, *edPlaca, *edPlacaUf, *edRntc;
    QComboBox *cbModalidade;
    QPushButton *btBuscaTransportador;
};
AbaTransportador montaAbaTransportador(QTabWidget *abas, core::Vinculos &vinc, const QString &rotuloModalidade);
// The select columns of the carrier's shown fields.
extern const char *const colunasTransportador;
// Fills the carrier's shown fields; an unknown carrier says so and clears `id_transportador`.
void dadosTransportador(core::RegistroTabela &reg, core::Vinculos &vinc);
// The lookups of carriers (active suppliers of the company) and of CFOPs: the chosen code.
std::optional<QVariant> buscaTransportador(QWidget *owner);
std::optional<QVariant> buscaCfop(QWidget *owner, const QString &filtro = {});
// The lookup of the company's active suppliers: the chosen id.
std::optional<QVariant> buscaFornecedor(QWidget *owner);
// A numeric lookup key typed as other text: "Código inválido!", the edit gets back the previous value.
// A null edit passes.
void verificaCodigoNumerico(QLineEdit *edit, const QVariant &anterior);
// The description of a code in a code table (table and columns given by the program); nothing when the table
// lacks the code.
std::optional<QVariant> descricaoCodigo(const char *tabela, const char *colCodigo, const char *colDescricao,
                                        const QString &valor);
// The item columns whose lookup key is a whole number (product, ingredient and tax situation codes).
bool ehChaveNumerica(const QString &coluna);

// Opens the one-row editor F (owner, note, item) on the selected row of a child grid; false when the grid is
// empty.
template <class F>
bool alteraLinhaNota(QWidget *owner, QTableView *grade, core::ResultModel *m, int id_nota)
{
    const int item = itemSelecionado(grade, m);
    if (item == 0)
        return false;
    F f(owner, id_nota, item);
    core::dialogs().exec(&f);
    return true;
}

} // namespace invoices
