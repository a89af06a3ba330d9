#include "main/startup.h"
#include "platform/heap.h"

#include <QApplication>

int main(int argc, char **argv)
{
    qolva::platform::growHeapInLargeSteps();
    QApplication app(argc, argv);
    qolva::setUpApplication(app);
    return qolva::Main(app);
}
