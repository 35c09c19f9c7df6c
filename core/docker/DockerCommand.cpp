/*
 * Turns a command kind and its operands into the argument list for the docker client. The fixed
 * words come from one table, and a separate test says whether operands follow them after "--".
 * Callers that pass operands ask refusedOperand() before they run the command, since arguments()
 * itself checks nothing.
 */
#include "docker/DockerCommand.h"

namespace vellumtide {

namespace {

// A kind that names containers, images or volumes must also be listed in takesOperands(), or
// arguments() drops its operands.
QStringList fixedArguments(DockerCommand::Kind kind)
{
    using Kind = DockerCommand::Kind;
    switch (kind) {
    case Kind::start:
        return { QStringLiteral("start") };
    case Kind::stop:
        return { QStringLiteral("stop") };
    case Kind::rm:
        return { QStringLiteral("rm") };
    case Kind::rmi:
        return { QStringLiteral("rmi") };
    case Kind::volumeRm:
        return { QStringLiteral("volume"), QStringLiteral("rm") };
    case Kind::version:
        // The template prints two lines, which status() reads by position: the version first, then
        // the platform name.
        return { QStringLiteral("version"), QStringLiteral("--format"),
            QStringLiteral("{{.Server.Version}}{{\"\\n\"}}{{.Server.Platform.Name}}") };
    case Kind::systemDFVerbose:
        return { QStringLiteral("system"), QStringLiteral("df"), QStringLiteral("-v"),
            QStringLiteral("--format"), QStringLiteral("{{json .}}") };
    case Kind::imageList:
        return { QStringLiteral("image"), QStringLiteral("ls"), QStringLiteral("--no-trunc"),
            QStringLiteral("--format"), QStringLiteral("{{json .}}") };
    case Kind::systemDF:
        return { QStringLiteral("system"), QStringLiteral("df"), QStringLiteral("--format"),
            QStringLiteral("{{json .}}") };
    case Kind::builderPrune:
        // Without "-f" the client would ask for confirmation first.
        return { QStringLiteral("builder"), QStringLiteral("prune"), QStringLiteral("-f") };
    case Kind::imageInspect:
        return { QStringLiteral("image"), QStringLiteral("inspect") };
    case Kind::imageHistory:
        return { QStringLiteral("image"), QStringLiteral("history"), QStringLiteral("--human=false"),
            QStringLiteral("--no-trunc"), QStringLiteral("--format"), QStringLiteral("{{json .}}") };
    case Kind::contextHost:
        return { QStringLiteral("context"), QStringLiteral("inspect"), QStringLiteral("--format"),
            QStringLiteral("{{.Endpoints.docker.Host}}") };
    }
    // Reached only by a value outside the enum, as every kind returns above.
    Q_UNREACHABLE();
}

bool takesOperands(DockerCommand::Kind kind)
{
    using Kind = DockerCommand::Kind;
    return kind == Kind::start || kind == Kind::stop || kind == Kind::rm || kind == Kind::rmi
        || kind == Kind::volumeRm || kind == Kind::imageInspect || kind == Kind::imageHistory;
}

} // namespace

// For volumeRm with the operand "data" this gives: volume rm -- data.
QStringList DockerCommand::arguments() const
{
    QStringList list = fixedArguments(kind);
    if (takesOperands(kind)) list << QStringLiteral("--") << operands;
    return list;
}

// Reports the first bad operand; a single one refuses the whole command.
std::optional<QString> DockerCommand::refusedOperand() const
{
    // Kinds that take no operands pass with an empty list.
    if (takesOperands(kind) && operands.isEmpty())
        return QStringLiteral("There is nothing to name for docker.");
    for (const QString& operand : operands)
        if (operand.isEmpty() || operand.startsWith(u'-'))
            return QStringLiteral("“%1” is not a valid Docker name, so docker was not asked.").arg(operand);
    return std::nullopt;
}

} // namespace vellumtide
