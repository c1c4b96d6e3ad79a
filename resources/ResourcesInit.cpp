// The resource library needs at least one object of its own.
namespace strativore { void resourcesLinked() {} }
