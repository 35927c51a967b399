// What the host's module system expects of a loaded module's object.
#pragma once

class IModuleInterface
{
public:
    virtual ~IModuleInterface() = default;
    virtual void OnModuleStartup() {}
    virtual void OnModuleShutdown() {}
    virtual void OnBeforeModuleUnload() {}
    virtual void OnAfterModuleReload() {}
    virtual bool CanReloadWhileRunning() { return true; }
    virtual bool CanShutDownWithHost() { return true; }
    virtual bool IsApplicationModule() const { return false; }
};
