// Container names and lists for messages and help, from the companion's table.
#include "ImageContainers.h"

namespace Pixmill::Tool
{
std::string ListContainerNames()
{
    return Pixmill::Companion::ListContainers(Pixmill::Companion::EContainerList::Extensions);
}

std::string ListWritableContainerNames()
{
    return Pixmill::Companion::ListContainers(Pixmill::Companion::EContainerList::WritableWords);
}

bool ParseContainerName(std::string_view Text, EContainer& OutContainer)
{
    // OutContainer is overwritten even when the name is not known: it then holds Unknown, and the
    // caller's earlier value is gone.
    OutContainer = Pixmill::Companion::ParseContainer(Text);
    return OutContainer != EContainer::Unknown;
}

bool ContainerFromExtension(const std::string& Path, EContainer& OutContainer)
{
    // As in ParseContainerName, a false result leaves Unknown in OutContainer rather than the
    // value it had before.
    OutContainer = Pixmill::Companion::ContainerFromExtension(Path);
    return OutContainer != EContainer::Unknown;
}
std::string ListContainersInProse(bool bOneImageOnly)
{
    using Pixmill::Companion::EContainerList;
    // The flag picks one of the companion's two prose lists; the list without DDS suits commands
    // that take a single image.
    return Pixmill::Companion::ListContainers(bOneImageOnly ? EContainerList::OneImageNames : EContainerList::Names);
}
} // namespace Pixmill::Tool
