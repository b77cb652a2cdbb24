#pragma once
// What the stock transfer and the stock adjustment share: the authorisation of the screen, the lookup of
// the items of one sector, the refusals of a list's row, and the writing of a list in one transaction.
#include "core/RegistroTelas.h"
#include "core/uFuncoesEstoque.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace backoffice {

// The user who authorised a stock list screen: the one the menu already confirmed for
// b_permite_transferencia_estoque, else one who confirms now. Throws core::Abort when none does.
int AutorizaListaEstoque(const core::ArgumentosTela &args);

// The name (usu_002) of a user.
QString NomeUsuario(int id_usuario);

// The lookup of the active products ('M') or ingredients ('C') of the company that have a balance in the
// sector: products by mat_004 (with the price column given), ingredients by codigo_ref.
std::optional<QString> BuscaItemSetor(QWidget *owner, const QString &tipo, int id_setor, const QString &colunaPreco,
                                      const QString &legendaDescricao);

extern const QString kMsgTipoDiferente;   // an item of the other kind than the list's
extern const QString kMsgJaTransferido;   // an item already in the list
extern const QString kMsgExcluiProduto;   // the question of a row's delete button

// Writes every movement in one transaction: a failure leaves none written.
void GravaMovimentos(const std::vector<core::MovimentoProduto> &movimentos);

// The terminal's clock with the day of a date field.
QDateTime DataComHoraAtual(const QDate &dia);

} // namespace backoffice

class QComboBox;
namespace backoffice {
// Fills a sector list with the company's active sectors (text: description, data: id_setor), keeping the
// sector shown when it is still there.
void CarregaSetores(QComboBox *cb);
} // namespace backoffice

class QBoxLayout;
class QButtonGroup;
class QTableWidget;
namespace backoffice {
// A group box of exclusive choices (ids 0, 1, ...) added to the layout.
QButtonGroup *GrupoOpcoes(QWidget *pai, QBoxLayout *layout, const QString &titulo, const QStringList &opcoes);
// Writes one row of a list grid with the row's delete button in the last column.
void MostraLinhaLista(QTableWidget *grade, int linha, const QStringList &celulas, const std::function<void()> &exclui);
// The question of a row's delete button; true on OK.
bool ConfirmaExclusaoLinha(QWidget *parent);
} // namespace backoffice
