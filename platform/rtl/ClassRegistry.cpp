/*
 * Keeps a name-to-factory map behind one mutex, so registration and lookup may run from any
 * thread.
 */
#include "rtl/ClassRegistry.h"

#include <map>
#include <mutex>

namespace {

std::mutex registry_lock;

std::map<std::string, TComponentFactory>& Classes() {
    // Built on first use, so registrations from other files' static initializers find it ready.
    static std::map<std::string, TComponentFactory> classes;
    return classes;
}

}  // namespace

void RegisterComponentClass(const std::string& class_name, TComponentFactory factory) {
    std::lock_guard lock(registry_lock);
    Classes()[class_name] = std::move(factory);
}

TComponentFactory FindComponentClass(const std::string& class_name) {
    std::lock_guard lock(registry_lock);
    auto it = Classes().find(class_name);
    return it == Classes().end() ? TComponentFactory() : it->second;
}
