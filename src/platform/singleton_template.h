#pragma once
// Base of the game's long-lived services. Only the entry routine creates and
// destroys them, in a fixed order; services reach each other through the
// instance pointers.

template <typename T>
class SingletonTemplate {
public:
    virtual int Init() = 0;
    virtual ~SingletonTemplate() = default;

    static T* Create() {
        if (!instance) instance = new T();
        return instance;
    }
    static T* GetInstance() { return instance; }
    static void Destroy() {
        if (!instance) return;
        delete instance;
        instance = nullptr;
    }

protected:
    SingletonTemplate() = default;

private:
    static inline T* instance = nullptr;
};
