# Every file parses much the same Qt headers again. Precompiling the most used ones once per
# large library, and once for all the tests, saves a good part of a clean build. The lists are
# kept short: a whole Qt module makes a precompiled header so large that loading it costs
# nearly what it saves.
option(TAVIK_PCH "Precompile the most used Qt headers" ON)

set(TAVIK_PCH_CORE
  <QObject> <QString> <QStringList> <QByteArray> <QVector> <QList> <QTimer> <QFile>
  <QFileInfo> <QDir> <QSettings> <QLoggingCategory> <QDebug> <QPointer> <QElapsedTimer>
  <QDateTime>)
set(TAVIK_PCH_WIDGETS ${TAVIK_PCH_CORE}
  <QWidget> <QApplication> <QPushButton> <QLabel> <QMessageBox> <QVBoxLayout> <QHBoxLayout>
  <QStatusBar> <QLineEdit> <QComboBox> <QTabWidget> <QCheckBox> <QMenu> <QDialog> <QSpinBox>
  <QDoubleSpinBox> <QPainter> <QFileDialog> <QDialogButtonBox>)
set(TAVIK_PCH_TESTS ${TAVIK_PCH_WIDGETS} <QtTest> <QSignalSpy> <QTemporaryDir>)

# tavik_precompile(target CORE|WIDGETS|TESTS)
function(tavik_precompile target kind)
  if(TAVIK_PCH)
    target_precompile_headers(${target} PRIVATE ${TAVIK_PCH_${kind}})
  endif()
endfunction()
