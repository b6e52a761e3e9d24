// SPDX-License-Identifier: MIT
#include "host/frontend/session.h"

#include "program/loader/program.h"
#include "machine/errors.h"
#include "machine/binding/components.h"

namespace frontend {

// Runs the loader on one machine and sorts the ways it can end into a SessionResult. The
// constructor builds the machine first, because the backend refers to it, and then installs the
// components. stopAt() has to come before run() to bound it; idleAfterExit() carries the same
// machine on from the time run() left it at.
Session::Session(const machine::MachineConfig& config)
    : machine_(std::make_unique<machine::Machine>(config)),
      backend_(std::make_unique<platform::MachineBackend>(*machine_)) {
    platform::installComponents(*machine_);
}

void Session::stopAt(machine::Nanoseconds time) {
    machine::Scheduler& scheduler = machine_->scheduler();
    // The slot is added once and kept, so a later call schedules the same slot again instead of
    // adding another.
    if (stopSlot_ < 0) stopSlot_ = scheduler.addSlot([this](machine::Nanoseconds) { machine_->requestStop(); });
    scheduler.schedule(stopSlot_, time);
}

SessionResult Session::run(machine::Nanoseconds programStart) {
    SessionResult result;
    auto previousOutput = machine_->onStandardOutput;
    // Collects the bytes and still passes them to the handler set before. It refers to the local
    // result, so the earlier handler is put back before the return.
    machine_->onStandardOutput = [&](const uint8_t* bytes, size_t count) {
        result.standardOutput.append(reinterpret_cast<const char*>(bytes), count);
        if (previousOutput) previousOutput(bytes, count);
    };
    platform::ScopedBinding binding(*backend_);
    try {
        machine_->idleUntil(programStart);
        loader::startProgram();
        // A program ends either by returning its status here or by a ProgramExit thrown on the
        // way; both count as exited.
        result.exitStatus = loader::runLoader();
        result.end = SessionResult::End::exited;
    } catch (const machine::ProgramExit& e) {
        result.end = SessionResult::End::exited;
        result.exitStatus = e.status;
    } catch (const machine::MachineReset&) {
        result.end = SessionResult::End::reset;
    } catch (const machine::MachineStopped&) {
        result.end = SessionResult::End::stopped;
    } catch (const machine::MachineFault& e) {
        result.end = SessionResult::End::fault;
        result.fault = e.what();
    }
    machine_->trace().flush();
    machine_->onStandardOutput = previousOutput;
    result.endTime = machine_->now();
    return result;
}

bool Session::idleAfterExit(machine::Nanoseconds duration) {
    platform::ScopedBinding binding(*backend_);
    try {
        machine_->idleUntil(machine_->now() + duration);
    } catch (const machine::MachineStopped&) { return false; } catch (const machine::MachineFault&) {
        return false;
    }
    machine_->trace().flush();
    return true;
}

}  // namespace frontend
