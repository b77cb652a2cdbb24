#pragma once
// TfrmBuscaRegistro: the record lookup dialog. The caller may pre-fill edBusca, shows it through the
// dialog service, and reads Tag (1 when a record was chosen) and valor_retorno. With busca_ao_digitar the
// dialog lists nothing until something is typed and searches again at every change of the text or of the
// column (a large catalogue is never listed whole); otherwise it opens on the first 1000 rows. The first row of
// a list is selected, and Enter in the search edit confirms it while the list is that of the text shown (else it
// searches); ticking "Busca por termo parcial" searches again.
#include "core/Database.h"
#include "core/ResultModel.h"
#include "core/uPadrao.h"

#include <QDialog>
#include <QVector>

#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace core {

class TfrmBuscaRegistro : public QDialog {
    Q_OBJECT
public:
    TfrmBuscaRegistro(QWidget *owner, const QString &sql_consulta, const QVector<int> &campos_visiveis_grid,
                      const QStringList &descricao_campos, int indice_padrao_filtro, int indice_campo_retorno,
                      const QString &filtro_where = {}, int largura_janela = 0, int altura_janela = 0,
                      bool modo_touch = false, const QString &order_by = {}, bool busca_ao_digitar = false);

    int Tag = 0;
    QVariant valor_retorno;
    bool semAcento = false; // a text search ignores accents (names of places)

    QLineEdit *edBusca = nullptr;
    QComboBox *cbCampoFiltro = nullptr;
    QPushButton *btPesquisar = nullptr;
    QCheckBox *ckTermoParcialBusca = nullptr;
    QTableView *cxGrid1 = nullptr;
    ResultModel *qrBusca = nullptr;
    QGroupBox *grTecladoTouch = nullptr;
    QWidget *pnAjusteEsquerdo = nullptr;
    QWidget *kbTeclado = nullptr;
    QPushButton *btCancela = nullptr, *btConfirma = nullptr;

    void btPesquisarClick();
    void btConfirmaClick();
    void btCancelaClick();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *ev) override;
    bool FormKeyDown(QWidget *alvo, QKeyEvent *ev);

private:
    void abre();
    // The search of the typed text in the chosen column; false (nothing run) for a text the column's type
    // does not read.
    bool pesquisa();
    void buscaDigitada();
    void criaTeclado();
    // The text, column and partial choice of a search, to tell whether the list shown is the edit's.
    QString chaveBusca() const;
    QString m_buscado;
    QString m_filtro, m_orderBy;
    QVector<int> m_visiveis;
    QStringList m_descricoes, m_linhas;
    int m_retorno;
    int m_linhaBusca = 2, m_linhaOrdem = 3;
    Params m_params;
    TeclasFormulario *m_teclas;
    bool m_mostrado = false;
    bool m_buscaAoDigitar = false;
};

// The postal-code lookup (postal codes with their city, state and country): the chosen postal code, or
// nothing when cancelled.
std::optional<QString> BuscaCep(QWidget *owner);
// The city lookup (cities with their state and country): the chosen city code, or nothing when cancelled.
std::optional<QString> BuscaCidade(QWidget *owner);

} // namespace core
