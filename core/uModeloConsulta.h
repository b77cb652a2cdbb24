#pragma once
// The searchable lists: TfrmModeloConsulta (search bar, grid, Novo and Abrir) and
// TfrmModeloConsultaTabelaUnica, the list of one table that about twenty registers use.
#include "core/Database.h"
#include "core/ResultModel.h"
#include "core/uModelo.h"

#include <QVector>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace core {

class TfrmModeloConsulta : public TfrmModelo {
    Q_OBJECT
public:
    explicit TfrmModeloConsulta(QWidget *owner = nullptr);

    QLabel *lbTermo = nullptr, *lbBuscando = nullptr;
    QLineEdit *edBusca = nullptr;
    QComboBox *cbCampoFiltro = nullptr;
    QPushButton *btPesquisar = nullptr;
    QTableView *cxGrid1 = nullptr;
    ResultModel *qrConsulta = nullptr;
    QPushButton *btNovo = nullptr;
    QPushButton *btAbrirRegistro = nullptr;

    bool IsGridFocused() const;
    // The focused row (-1 when none) and a value of it by column name.
    int linhaAtual() const;
    QVariant valorAtual(const QString &coluna) const;
};

class TfrmModeloConsultaTabelaUnica : public TfrmModeloConsulta {
    Q_OBJECT
public:
    TfrmModeloConsultaTabelaUnica(QWidget *owner, const QString &sql_consulta, const QVector<int> &campos_visiveis_grid,
                                  const QVector<int> &campos_filtro, const QStringList &descricao_campos,
                                  int indice_padrao_filtro, const QString &filtro_where, int largura_janela = 0,
                                  int altura_janela = 0);

    // Runs the search of the chosen field (the "Pesquisar" button).
    void btPesquisarClick();
    // Reads the list again with the current condition.
    void Reabre();
    // Names of the shown fields (filled when the query opens).
    QStringList camposVisiveis() const { return m_nomesVisiveis; }
    // Text searches that ignore accents (names of places: "SAO PAULO" finds "SÃO PAULO").
    void setSemAcento(bool semAcento) { m_semAcento = semAcento; }

protected:
    void showEvent(QShowEvent *ev) override;
    // The list's keys (Backspace, Enter); true when handled.
    virtual bool FormKeyDown(QWidget *alvo, QKeyEvent *ev);

private:
    void abre();
    QString m_sql, m_filtro;
    QVector<int> m_visiveis, m_filtros;
    QStringList m_descricoes, m_nomesVisiveis, m_linhas;
    QVector<int> m_camposCombo; // field index of each combo entry
    Params m_params;
    int m_linhaBusca = 0;
    bool m_semAcento = false;
};

} // namespace core
