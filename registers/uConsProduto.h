#pragma once
// TfrmConsProduto: the product list ("Consulta de produtos"), the entry to the product register and to the
// tools that change many products at once.
#include "core/uModeloConsulta.h"

class QAction;
class QCheckBox;

namespace registers {

class TfrmConsProduto : public core::TfrmModeloConsulta {
    Q_OBJECT
public:
    // tela: 0 product mode, 1 combo mode.
    TfrmConsProduto(QWidget *owner, int tela);
    ~TfrmConsProduto() override;

    int tela;
    QCheckBox *ckTermoParcial, *ckApenasAtivos;
    QPushButton *btDuplicar, *btVincular;
    QAction *acExportar, *acImportar;

    void btPesquisarClick();
    void ckApenasAtivosClick();
    void btNovoClick();
    void btAbrirRegistroClick();
    void btDuplicarClick();
    void btVincularClick();
    void acExportarClick();
    void acImportarClick();

    // Reads the list again with the search condition in force; the grid goes to its first row.
    void consulta();
    // The file the export writes.
    static QString arquivoExportacao();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    bool FormKeyDown(QWidget *alvo, QKeyEvent *ev);
    void abreDetalhe(int id);
    void abreTela(const QString &classe);
    QString m_condicao;
    core::Params m_params;
    bool m_mostrado = false;
    bool m_utilizaHot = false; // the company's flag, read when first shown
};

} // namespace registers
