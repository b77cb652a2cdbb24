#pragma once
// TfrmEtiquetas: price labels of products on a thermal label printer. The printer settings live in etq.ini
// in the application folder (read when the screen opens, written when it closes).
#include "core/Currency.h"
#include "platform/DAZuETQ.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

namespace backoffice {

class TfrmEtiquetas : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEtiquetas(QWidget *owner);
    ~TfrmEtiquetas() override;

    struct Produto {
        int codigo = 0;
        QString descricao, codBarra;
        core::Currency preco;
    };

    QComboBox *cbModelo, *cbDPI, *cbBackFeed, *cbPadraoCodBarra, *cbPorta;
    QLineEdit *eTemperatura, *eVelocidade, *eAvanco, *eCopias;
    QCheckBox *ckMemoria, *ckDescricao, *ckCodDesc, *ckCodigo, *ckGTIN, *ckPreco;
    QLineEdit *EditFonte1, *EditFonte2, *EditFonte4;
    QLineEdit *EditSub[4], *EditMultH[4], *EditMultV[4], *EditVertical[4], *EditHorizontal[4];
    QLineEdit *edPesqCodigo, *edPesqDescricao, *edPesqCodBarras;
    QTableWidget *grdProdutos, *grdImprimir;
    QPushButton *btAdiciona, *btAdicionaTodos, *btRemove, *btRemoveTodos, *btEtiquetaSimples, *btBlocoEtiquetas;
    platform::TDAZuETQ DAZuETQ;

    void btAdicionaClick();        // ">"
    void btAdicionaTodosClick();   // ">>"
    void btRemoveClick();          // "<"
    void btRemoveTodosClick();     // "<<"
    void btEtiquetaSimplesClick();
    void btBlocoEtiquetasClick();
    void LerConfiguracao();
    void GravarConfiguracao();

    const std::vector<Produto> &produtosFiltrados() const { return m_filtrados; }
    const std::vector<Produto> &imprimir() const { return m_imprimir; }
    // The etq.ini of the application folder.
    static QString ArquivoConfiguracao();
    // The port list's entry that asks for a typed port.
    static QString textoDigitePorta() { return QStringLiteral("Digite a porta"); }

protected:
    void done(int r) override;

private:
    void filtra(QLineEdit *origem);
    void mostraProdutos();
    void mostraImprimir(int linhaAtual);
    void AtivarImpressora();
    void ImprimeEtiqueta(const Produto &p);
    int copias() const;
    int avanco() const;

    std::vector<Produto> m_produtos, m_filtrados, m_imprimir;
    bool m_filtrando = false;
};

// A price as plain decimal text without fixed decimals, with the decimal comma ("12,5", "12").
QString TextoPrecoEtiqueta(const core::Currency &preco);

} // namespace backoffice
