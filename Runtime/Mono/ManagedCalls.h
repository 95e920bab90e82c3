#pragma once

struct MonoClass;
struct MonoMethod;
struct MonoObject;
class Object;

// The engine's ways of calling managed code. None lets a managed exception
// into the engine: an exception is logged once with its managed stack
// (LogManagedException) and the call answers null, as if the method had
// returned nothing. Main thread.

// Calls the method with at most one argument. An instance method needs an
// instance (its class is taken from it); a static method needs the class.
// With one parameter the argument is handed over directly when its runtime
// type already fits (a boxed primitive of the parameter's type, a boxed
// value of exactly the parameter's struct, a subclass of the parameter's
// class, a string for a string, anything for object); otherwise the managed
// side converts it (SetupCoroutine.InvokeMember / InvokeStatic). A missing
// argument, or a method with more parameters, is logged and not called.
// A boxed Int32, Single or Double given for a parameter of another of these
// three types is converted first (to Int32 by truncation toward zero).
// context: the engine object the log lines are about (may be null).
// outThrew (may be null) tells a thrown exception from a null result.
MonoObject* InvokeManagedMethodChecked(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument,
                                       Object* context, bool* outThrew = nullptr);
// The boxed number as the target type code (Int32, Single or Double): the
// value itself when it has that type, a new box otherwise; null for any
// other pair.
MonoObject* ConvertBoxedNumber(MonoObject* value, int targetTypeCode);
// A static method found by class and method name (the class in the
// namespace "KorvaEngine", else "KorvaEditor"; any parameter count), with
// arguments as the runtime takes them (may be null). A missing class or
// method is logged.
MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments);
MonoObject* InvokeStaticMethod(MonoMethod* method, void** arguments);
// Runs the parameterless constructor the object's own class declares (base
// classes are not searched); nothing when it has none. outException receives
// the exception it threw, else null.
void RunDefaultConstructor(MonoObject* object, MonoObject** outException);

// The first method of that name in the class, else in its bases, whose
// static-ness matches; null at the root.
MonoMethod* FindMethodInClassHierarchy(MonoClass* klass, const char* name, bool wantStatic);
// The first parameterless instance method of that name in the class, else in
// its bases.
MonoMethod* FindParameterlessInstanceMethod(MonoClass* klass, const char* name);
