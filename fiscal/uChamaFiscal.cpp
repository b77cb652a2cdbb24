/*
 * Lets the user pick a fiscal route from a set of large panels, by clicking an image or pressing a
 * digit, and hands the choice back in forma_selecionada. Settings decide which panels are shown,
 * and the visible ones are packed into a grid three columns wide. Mouse and keyboard both end in
 * escolhe, which records the route before closing the dialog, while Escape rejects without
 * recording one.
 */
#include "fiscal/uChamaFiscal.h"

#include "core/EmissorFiscal.h"
#include "core/uPadrao.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace fiscal {

namespace ch = settings_print::chaves;

TfrmChamaFiscal::TfrmChamaFiscal(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmChamaFiscal"));
    setWindowTitle(QStringLiteral("Menu fiscal"));

    pnImpressora = painel(QStringLiteral("pnImpressora"), QStringLiteral("IMPRESSORA (2)"), core::rota::IMP);
    pnSAT = painel(QStringLiteral("pnSAT"), QStringLiteral("SAT FISCAL (3)"), core::rota::SAT, &lbSAT);
    pnNFCE = painel(QStringLiteral("pnNFCE"), QStringLiteral("NFC-e (4)"), core::rota::NFCE);
    pnECF = painel(QStringLiteral("pnECF"), QStringLiteral("ECF (5)"), core::rota::ECF);
    pnMonitor = painel(QStringLiteral("pnMonitor"), QStringLiteral("SAT/MONITOR"), core::rota::MONITOR);
    pnDigital = painel(QStringLiteral("pnDigital"), QStringLiteral("DIGITAL"), core::rota::SEMIMPRESSAO, &lbDigital);

    const bool sat = ch::CKUTILIZASAT.ler();
    pnSAT->setVisible(sat);
    pnMonitor->setVisible(sat);
    pnDigital->setVisible(true);
    pnNFCE->setVisible(ch::CKUTILIZANFE.ler());
    pnECF->setVisible(ch::CKUTILIZAECF.ler());

    // Starts at 1 for the printer panel, which is counted even though it can be toggled, so the
    // fixed size has room for it. With only the SAT setting on, the count is 4 (printer, SAT,
    // monitor, digital), giving three columns and two rows.
    int visiveis = 1;
    // isVisibleTo is used because the dialog itself is not on screen yet, and isVisible would be
    // false for each panel here.
    for (QWidget *p : {pnSAT, pnMonitor, pnDigital, pnNFCE, pnECF})
        visiveis += p->isVisibleTo(this) ? 1 : 0;
    const int largura = visiveis > 1 ? 3 * LarguraPainel + 15 : LarguraPainel + 15;
    const int altura = visiveis > 2 ? 2 * AlturaPainel + 15 : AlturaPainel + 15;
    setFixedSize(largura, altura);

    // Only the caption changes; the panel still selects the SAT route.
    if (ch::RGTIPOSISSAT.ler() == 1)
        lbSAT->setText(QStringLiteral("MFE FISCAL (3)"));

    // Clicking the digital caption shows or hides the printer panel.
    core::conecta(lbDigital, &QPushButton::clicked, this, [this] {
        pnImpressora->setVisible(!pnImpressora->isVisibleTo(this));
        organiza();
    });

    auto *teclas = new core::TeclasFormulario(this);
    teclas->enterComoTab = false;
    teclas->antes = [this](QWidget *, QKeyEvent *ev) { return tecla(ev->key()); };
    organiza();
}

// Child names come from the panel's name without its "pn" prefix: pnSAT holds imgSAT and lbSAT,
// and imagem() finds the button by that rule. Only the image selects the route. The caption has no
// action of its own and is handed out through rotulo when the caller wants to change it or connect
// it.
QWidget *TfrmChamaFiscal::painel(const QString &nome, const QString &legenda, const QString &rota, QPushButton **rotulo)
{
    auto *p = new QWidget(this);
    p->setObjectName(nome);
    p->setFixedSize(LarguraPainel, AlturaPainel);
    auto *lay = new QVBoxLayout(p);
    auto *img = new QPushButton(p);
    img->setObjectName(QStringLiteral("img") + nome.mid(2));
    img->setFlat(true);
    img->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    img->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    img->setIconSize(QSize(160, 160));
    auto *lb = new QPushButton(legenda, p);
    lb->setObjectName(QStringLiteral("lb") + nome.mid(2));
    lb->setFlat(true);
    QFont f = lb->font();
    f.setPointSize(16);
    f.setBold(true);
    lb->setFont(f);
    lay->addWidget(img, 1);
    lay->addWidget(lb);
    // The route is captured by value because the click comes long after the rota reference has
    // ended.
    core::conecta(img, &QPushButton::clicked, this, [this, rota] { escolhe(rota); });
    if (rotulo)
        *rotulo = lb;
    return p;
}

QPushButton *TfrmChamaFiscal::imagem(QWidget *painel) const
{
    return painel->findChild<QPushButton *>(QStringLiteral("img") + painel->objectName().mid(2));
}

// Places visible panels without gaps, so it must run again after a panel is shown or hidden. The
// index i counts visible panels only: the fifth one has i = 4 and lands in column 1 of row 1,
// counting from 0.
void TfrmChamaFiscal::organiza()
{
    int i = 0;
    for (QWidget *p : {pnImpressora, pnSAT, pnNFCE, pnECF, pnMonitor, pnDigital}) {
        if (!p->isVisibleTo(this))
            continue;
        p->move((i % 3) * LarguraPainel + 5, (i / 3) * AlturaPainel + 5);
        ++i;
    }
}

void TfrmChamaFiscal::escolhe(const QString &rota)
{
    forma_selecionada = rota;
    Tag = 1;
    accept();
}

// The digits must agree with the numbers in the captions. Keys 3 to 5 do nothing while their panel
// is hidden but still return true, as handled; false is left for keys not listed here.
bool TfrmChamaFiscal::tecla(int key)
{
    switch (key) {
    case Qt::Key_2:
        escolhe(core::rota::IMP);
        return true;
    case Qt::Key_3:
        if (pnSAT->isVisibleTo(this))
            escolhe(core::rota::SAT);
        return true;
    case Qt::Key_4:
        if (pnNFCE->isVisibleTo(this))
            escolhe(core::rota::NFCE);
        return true;
    case Qt::Key_5:
        if (pnECF->isVisibleTo(this))
            escolhe(core::rota::ECF);
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return false;
    }
}

} // namespace fiscal
