/*
 * Edits a category and the picture that goes with it, and lists the categories. The form reads its
 * row through qrCadastro and fills a grid with the PNG files of one folder; clicking a picture
 * puts its full path in the arquivo_img column, and the preview is drawn from that column. The
 * list leaves opening the form to its base class, to which it passes a function that builds it.
 */
#include "registers/uCategoria.h"

#include "core/Funcao_DB.h"
#include "core/Projeto.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace registers {

using namespace core;

TfrmDetalheCategoria::TfrmDetalheCategoria(QWidget *owner, int id_categoria)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("cat_001"), QStringLiteral("sit_001"), id_categoria, true, true,
                                true)
{
    setWindowTitle(QStringLiteral("Cadastro de Categoria"));
    DefineCadastro(QStringLiteral("select * from categoria where cat_001 = :cat_001 and emp_001 = :id_empresa"),
                   QStringLiteral("categoria"), QStringLiteral("emp_001"));
    // The fields, the chosen picture and the folder at the left, the pictures to choose from at the right: one
    // above the other they are taller than a 768-pixel screen.
    auto *colunas = new QHBoxLayout(pnPrincipal);
    auto *layout = new QVBoxLayout;
    colunas->addLayout(layout);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    edCodigo = new QLineEdit(pnPrincipal);
    edCodigo->setReadOnly(true);
    edDescricao = new QLineEdit(pnPrincipal);
    edDescricao->setObjectName(QStringLiteral("edDescricao"));
    edDescricao->setMaxLength(40);
    ckAtiva = new QCheckBox(QStringLiteral("Ativa para venda"), pnPrincipal);
    ckAtiva->setToolTip(QStringLiteral("Marcar caso essa categoria deva estar disponível para vendas;"));
    ckExibeComanda = new QCheckBox(QStringLiteral("Exibe comanda Mobile"), pnPrincipal);
    ckExibirIcone = new QCheckBox(QStringLiteral("Exibir Imagem"), pnPrincipal);
    edDepartamento = new QSpinBox(pnPrincipal);
    edDepartamento->setRange(0, 999999);
    edArquivo = new QLineEdit(pnPrincipal);
    edArquivo->setReadOnly(true);
    auto *lbDescricao = new QLabel(QStringLiteral("Descrição"), pnPrincipal);
    form->addRow(QStringLiteral("Código"), edCodigo);
    form->addRow(lbDescricao, edDescricao);
    form->addRow(QString(), ckAtiva);
    form->addRow(QString(), ckExibeComanda);
    form->addRow(QString(), ckExibirIcone);
    form->addRow(QStringLiteral("Departamento (balança)"), edDepartamento);
    form->addRow(QStringLiteral("Imagem"), edArquivo);
    Campo_Obrigatorio({lbDescricao});

    m_pasta = appPath(QStringLiteral("Imagens/categoria/"));
    lvImagens = new QListWidget(pnPrincipal);
    lvImagens->setViewMode(QListView::IconMode);
    lvImagens->setIconSize(QSize(64, 64));
    lvImagens->setGridSize(QSize(66, 66));
    // Room for six by five pictures: 6 * 66 + 8 is 404 pixels wide and 5 * 66 + 8 is 338 high, the
    // 8 being left over beyond the cells.
    lvImagens->setFixedSize(6 * 66 + 8, 5 * 66 + 8);
    lvImagens->setMovement(QListView::Static);
    imgPreview = new QLabel(pnPrincipal);
    imgPreview->setFixedSize(66, 66);
    lbInformacao = new QLabel(QStringLiteral("Formato obrigatório: PNG\nDimensões ideais: 64 x 64\nPasta de imagens:\n")
                                  + QDir::toNativeSeparators(m_pasta),
                              pnPrincipal);
    btAbrirPasta = new QPushButton(QStringLiteral("Abrir pasta de imagens"), pnPrincipal);
    btAbrirPasta->setAutoDefault(false);
    layout->addWidget(imgPreview);
    layout->addWidget(lbInformacao);
    layout->addWidget(btAbrirPasta);
    layout->addStretch();
    colunas->addWidget(lvImagens, 0, Qt::AlignTop);

    Vincula(edCodigo, QStringLiteral("cat_001"));
    Vincula(edDescricao, QStringLiteral("cat_002"), QStringLiteral("Descrição"), true);
    // The mark is tied to the status column with the values 4 and 0. A new record starts at 4, so
    // it shows as available for sale.
    dsCadastro.vinculaMarca(ckAtiva, QStringLiteral("sit_001"), 4, 0);
    dsCadastro.vinculaMarca(ckExibeComanda, QStringLiteral("exibe_comanda"), 1, 0);
    Vincula(ckExibirIcone, QStringLiteral("b_exibir_icone"), QStringLiteral("Exibir Imagem"), true);
    Vincula(edDepartamento, QStringLiteral("codigo_departamento_balanca"));
    Vincula(edArquivo, QStringLiteral("arquivo_img"));
    edCodigo->setReadOnly(true);

    connect(lvImagens, &QListWidget::itemClicked, this, [this](QListWidgetItem *i) { guarded([&] { lvImagensClick(i); }); });
    conecta(btAbrirPasta, this, &TfrmDetalheCategoria::btAbrirPastaClick);
    // The preview is no bound control, so it has to be redrawn when a row is loaded.
    connect(&qrCadastro, &RegistroTabela::valoresCarregados, this, [this] { MostraImagem(); });
    teclas()->enterComoTab = true;
    // The grid is filled here and nowhere else: a picture copied into the folder while the form is
    // open appears the next time the form is opened.
    CarregaImagens();
}

// The full path goes with the item as user data, for lvImagensClick to store; the file name is
// seen just as a tooltip. A file that matches both patterns is listed once, and a folder that does
// not exist gives an empty grid.
void TfrmDetalheCategoria::CarregaImagens()
{
    lvImagens->clear();
    const QFileInfoList arquivos =
        QDir(m_pasta).entryInfoList({QStringLiteral("*.png"), QStringLiteral("*.PNG")}, QDir::Files, QDir::Name);
    for (const QFileInfo &fi : arquivos) {
        // Giving the list as parent both adds the item and makes the list its owner, so clear()
        // deletes it.
        auto *item = new QListWidgetItem(QIcon(fi.absoluteFilePath()), QString(), lvImagens);
        item->setData(Qt::UserRole, fi.absoluteFilePath());
        item->setToolTip(fi.fileName());
    }
}

// The path comes from the record, so a file since moved or deleted is possible: the preview is
// then emptied, as it is when no picture was chosen.
void TfrmDetalheCategoria::MostraImagem()
{
    const QString arquivo = qrCadastro.asString(QStringLiteral("arquivo_img"));
    if (!arquivo.isEmpty() && QFileInfo::exists(arquivo))
        imgPreview->setPixmap(QPixmap(arquivo).scaled(64, 64, Qt::KeepAspectRatio));
    else
        imgPreview->clear();
}

// Outside an insert or edit a click changes nothing. The preview is redrawn by hand because
// setting a column is not a load, the other moment at which it is drawn.
void TfrmDetalheCategoria::lvImagensClick(QListWidgetItem *item)
{
    if (!item || !qrCadastro.editando())
        return;
    qrCadastro.setValue(QStringLiteral("arquivo_img"), item->data(Qt::UserRole).toString());
    MostraImagem();
}

void TfrmDetalheCategoria::btAbrirPastaClick()
{
    // Creates the folder with its parents when missing, so there is something to open; an existing
    // one is left as it is.
    QDir().mkpath(m_pasta);
    // A function set in servicosCadastros takes the place of the desktop's file manager.
    if (servicosCadastros().abrePasta)
        servicosCadastros().abrePasta(m_pasta);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_pasta));
}

// cat_003 has no control on this form, so a new category keeps the 1 given here. The key is
// numbered within the company.
void TfrmDetalheCategoria::qrCadastroNewRecord()
{
    qrCadastro.setValue(QStringLiteral("cat_001"),
                        NovoId(QStringLiteral("categoria"), QStringLiteral("cat_001"), RecProj().iEmp, QStringLiteral("emp_001")));
    qrCadastro.setValue(QStringLiteral("usu_001_1"), RecProj().iUsuario);
    qrCadastro.setValue(QStringLiteral("dat_001_1"), agora());
    qrCadastro.setValue(QStringLiteral("sit_001"), 4);
    qrCadastro.setValue(QStringLiteral("cat_003"), 1);
    qrCadastro.setValue(QStringLiteral("b_exibir_icone"), false);
}

TfrmConsCategoria::TfrmConsCategoria(QWidget *owner, const ListaTabelaUnica &lista)
    : TfrmConsCadastro(owner, lista, QStringLiteral("Categorias"), QStringLiteral("cat_001"),
                       [](QWidget *o, int id) { return std::make_unique<TfrmDetalheCategoria>(o, id); })
{
}

} // namespace registers
