#pragma once
// A console model on the bench, powered on at time 0, its clock under the test's control:
// `wait` runs it that much later, `send` is what the terminal writes; `seen` keeps all it
// printed.

#include "ConsoleModel.h"

#include <QByteArray>

#include <utility>

namespace switchsim
{

template <typename Model> struct ConsoleBench {
    Model model;
    qint64 t = 0;
    QByteArray seen;

    template <typename... Args>
    explicit ConsoleBench(Args &&...args) : model(std::forward<Args>(args)...)
    {
        model.powerOn(0);
        collect();
    }
    QByteArray collect()
    {
        const QByteArray out = model.takeOutput();
        seen += out;
        return out;
    }
    QByteArray wait(qint64 ms)
    {
        t += ms;
        model.advance(t);
        return collect();
    }
    QByteArray send(const QByteArray &bytes)
    {
        model.receive(bytes, t);
        return collect();
    }
};

} // namespace switchsim
