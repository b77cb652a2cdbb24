#pragma once
// TFmImportadorExcel: loads a product list from a spreadsheet, keeps it in base.xml beside the program and
// updates the sale price and unit of the company's products by code.
#include "core/DataPacket.h"
#include "core/uModelo.h"
#include "registers/ProdutoFerramentas.h"

class QLineEdit;
class QProgressBar;
class QTableWidget;
class QTabWidget;

namespace registers {

class TFmImportadorExcel : public core::TfrmModelo {
    Q_OBJECT
public:
    explicit TFmImportadorExcel(QWidget *owner);

    QTabWidget *pcAcoes;
    QLineEdit *edArquivo;
    QPushButton *btArquivo, *btCarregar, *btImportar, *btFechar;
    QTableWidget *gridProdutos;
    QProgressBar *pbProgresso;

    void btArquivoClick();
    void btCarregarClick();
    void btImportarClick();

    // The loaded list, and the file that keeps it.
    const core::DataPacket &lista() const { return m_lista; }
    static QString arquivoBase();
    // The list's rows as the import reads them.
    QList<LinhaImportacao> linhasImportacao() const;

private:
    static core::DataPacket listaVazia();
    void mostraLista();
    core::DataPacket m_lista;
};

} // namespace registers
