/*
 * Declares a category form whose picture is picked from a folder of files and kept in the record
 * as a path, and the list that opens it.
 */
#pragma once
// Categories: the list TfrmConsCategoria and the edit form TfrmDetalheCategoria with its picture grid.
#include "registers/Cadastro.h"

// Pointers to these are all that is needed here, so their headers are left to the .cpp file.
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QSpinBox;

namespace registers {

class TfrmDetalheCategoria : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalheCategoria(QWidget *owner, int id_categoria);
    QLineEdit *edCodigo, *edDescricao, *edArquivo;
    QCheckBox *ckAtiva, *ckExibeComanda, *ckExibirIcone;
    QSpinBox *edDepartamento;
    QListWidget *lvImagens;
    QLabel *imgPreview, *lbInformacao;
    QPushButton *btAbrirPasta;
    QString pastaImagens() const { return m_pasta; }

    void lvImagensClick(QListWidgetItem *item);
    void btAbrirPastaClick();

protected:
    void qrCadastroNewRecord() override;

private:
    void CarregaImagens();
    void MostraImagem();
    // Set once in the constructor; the grid is read from this folder and btAbrirPastaClick creates
    // it when missing.
    QString m_pasta;
};

class TfrmConsCategoria : public TfrmConsCadastro {
    Q_OBJECT
public:
    TfrmConsCategoria(QWidget *owner, const core::ListaTabelaUnica &lista);
};

} // namespace registers
