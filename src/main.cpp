#include "main/startup.h"
#include "platform/doc/wordprocessor.h"
#include "platform/heap.h"

#include <QApplication>

int main(int argc, char **argv)
{
    qolva::platform::growHeapInLargeSteps();
    qolva::doc::leaveUnusableRuntimeFolder();
    QApplication app(argc, argv);
    qolva::setUpApplication(app);
    return qolva::Main(app);
}
