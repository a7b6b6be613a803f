#include "shell/About.h"

#include "shell/ShellIcons.h"
#include "version/ProgramVersion.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pevo {

namespace {
const QString kPublicSupport = QStringLiteral("There is NO OFFICIAL SUPPORT for the PUBLIC VERSION of this software.");
const QString kSupport = QStringLiteral("Contact your Service Center for help with this software.");

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}
} // namespace

TfAbout::TfAbout(const QString& programVersion, bool publicVersion, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("fAbout"));
    QString caption = QStringLiteral("About Pevo v") + programVersion;
    if (publicVersion)
        caption += QStringLiteral(" (Public)");
    setWindowTitle(caption);
    setModal(true);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgLogo"));
    picture->setPixmap(shellIcon(ShellIcon::Program).pixmap(72, 72));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* title = new QLabel(QStringLiteral("Pevo"), this);
    title->setObjectName(QStringLiteral("lTitle"));
    QFont tf(QStringLiteral("Liberation Serif"));
    tf.setPointSize(26);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: #1d3557;"));
    auto* subtitle = new QLabel(QStringLiteral("Civil Penalty Assessment"), this);
    QFont sf = subtitle->font();
    sf.setPointSize(sf.pointSize() + 2);
    subtitle->setFont(sf);

    auto* credits = heading(QStringLiteral("CREDITS:"), this);
    auto* creditsText = new QLabel(QStringLiteral("This software was developed by\nthe Pevo development team."), this);
    auto* support = heading(QStringLiteral("FOR SUPPORT AND ASSISTANCE:"), this);
    m_support = new QLabel(publicVersion ? kPublicSupport : kSupport, this);
    m_support->setObjectName(QStringLiteral("lSupport"));
    m_support->setWordWrap(true);

    m_version = new QLabel(QStringLiteral("Build Number ") + fileVersion(), this);
    m_version->setObjectName(QStringLiteral("lversion"));
    QPalette pal = m_version->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Disabled, QPalette::WindowText));
    m_version->setPalette(pal);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("btOK"));
    m_ok->setDefault(true);
    m_ok->setMinimumWidth(90);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(title);
    text->addWidget(subtitle);
    text->addSpacing(14);
    text->addWidget(credits);
    text->addWidget(creditsText);
    text->addSpacing(10);
    text->addWidget(support);
    text->addWidget(m_support);
    text->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(18);
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(text, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_version);
    bottom->addStretch(1);
    bottom->addWidget(m_ok);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->addLayout(top, 1);
    layout->addWidget(rule);
    layout->addLayout(bottom);

    setFixedSize(470, 300);
    if (parent) {
        QRect r(QPoint(), size());
        r.moveCenter(parent->window()->geometry().center());
        move(r.topLeft());
    }
    m_ok->setFocus();
}

} // namespace pevo
