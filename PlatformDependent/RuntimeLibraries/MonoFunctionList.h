#pragma once

// Every entry point of the scripting runtime library that the engine calls,
// in binding order: X(name, return type, parameter list). The declarations
// follow the runtime's embedding API on x86-64; the runtime's handle types
// are opaque here. The entries after mono_dllmap_insert are the ones the
// 64-bit player adds: field offsets read from the runtime, exceptions raised
// on return from an internal call, write barriers, direct string and array
// access, the test whether an address is managed code, and direct entries
// into managed methods.
#define KORVA_MONO_FUNCTIONS(X)                                                                                        \
    X(mono_add_internal_call, void, (const char* name, const void* method))                                            \
    X(mono_jit_cleanup, void, (MonoDomain * domain))                                                                   \
    X(mono_jit_init, MonoDomain*, (const char* file))                                                                  \
    X(mono_jit_exec, int, (MonoDomain * domain, MonoAssembly * assembly, int argc, char** argv))                       \
    X(mono_class_from_name, MonoClass*, (MonoImage * image, const char* nameSpace, const char* name))                  \
    X(mono_domain_assembly_open, MonoAssembly*, (MonoDomain * domain, const char* name))                               \
    X(mono_object_new, MonoObject*, (MonoDomain * domain, MonoClass * klass))                                          \
    X(mono_runtime_object_init, void, (MonoObject * object))                                                           \
    X(mono_runtime_invoke, MonoObject*, (MonoMethod * method, void* object, void** params, MonoObject** exception))    \
    X(mono_field_set_value, void, (MonoObject * object, MonoClassField * field, void* value))                          \
    X(mono_field_get_value, void, (MonoObject * object, MonoClassField * field, void* value))                          \
    X(mono_class_get_fields, MonoClassField*, (MonoClass * klass, void** iterator))                                    \
    X(mono_class_get_methods, MonoMethod*, (MonoClass * klass, void** iterator))                                       \
    X(mono_domain_get, MonoDomain*, ())                                                                                \
    X(mono_get_root_domain, MonoDomain*, ())                                                                           \
    X(mono_domain_get_id, int32_t, (MonoDomain * domain))                                                              \
    X(mono_assembly_foreach, void, (MonoForEachFunc function, void* userData))                                         \
    X(mono_image_close, void, (MonoImage * image))                                                                     \
    X(mono_set_unhandled_exception_handler, void, (MonoUnhandledExceptionHandler handler))                             \
    X(mono_image_get_name, const char*, (MonoImage * image))                                                           \
    X(mono_get_object_class, MonoClass*, ())                                                                           \
    X(mono_field_get_name, const char*, (MonoClassField * field))                                                      \
    X(mono_field_get_type, MonoType*, (MonoClassField * field))                                                        \
    X(mono_type_get_type, int, (MonoType * type))                                                                      \
    X(mono_method_get_name, const char*, (MonoMethod * method))                                                        \
    X(mono_assembly_get_image, MonoImage*, (MonoAssembly * assembly))                                                  \
    X(mono_method_get_class, MonoClass*, (MonoMethod * method))                                                        \
    X(mono_object_get_class, MonoClass*, (MonoObject * object))                                                        \
    X(mono_class_is_valuetype, MonoBool, (MonoClass * klass))                                                          \
    X(mono_signature_get_param_count, uint32_t, (MonoMethodSignature * signature))                                     \
    X(mono_string_to_utf8, char*, (MonoString * string))                                                               \
    X(mono_string_new_wrapper, MonoString*, (const char* text))                                                        \
    X(mono_class_get_parent, MonoClass*, (MonoClass * klass))                                                          \
    X(mono_class_get_namespace, const char*, (MonoClass * klass))                                                      \
    X(mono_class_is_subclass_of, MonoBool, (MonoClass * klass, MonoClass * base, MonoBool checkInterfaces))            \
    X(mono_class_get_name, const char*, (MonoClass * klass))                                                           \
    X(mono_type_get_name, char*, (MonoType * type))                                                                    \
    X(mono_type_get_class, MonoClass*, (MonoType * type))                                                              \
    X(mono_exception_from_name_msg, MonoException*,                                                                    \
      (MonoImage * image, const char* nameSpace, const char* name, const char* message))                               \
    X(mono_raise_exception, void, (MonoException * exception))                                                         \
    X(mono_get_exception_class, MonoClass*, ())                                                                        \
    X(mono_get_array_class, MonoClass*, ())                                                                            \
    X(mono_get_string_class, MonoClass*, ())                                                                           \
    X(mono_array_new, MonoArray*, (MonoDomain * domain, MonoClass * elementClass, uintptr_t count))                    \
    X(mono_array_new_full, MonoArray*,                                                                                 \
      (MonoDomain * domain, MonoClass * arrayClass, uintptr_t * lengths, intptr_t * lowerBounds))                      \
    X(mono_array_class_get, MonoClass*, (MonoClass * elementClass, uint32_t rank))                                     \
    X(mono_class_array_element_size, int32_t, (MonoClass * klass))                                                     \
    X(mono_type_get_object, MonoObject*, (MonoDomain * domain, MonoType * type))                                       \
    X(mono_thread_attach, MonoThread*, (MonoDomain * domain))                                                          \
    X(mono_thread_detach, void, (MonoThread * thread))                                                                 \
    X(mono_thread_exit, void, ())                                                                                      \
    X(mono_thread_current, MonoThread*, ())                                                                            \
    X(mono_thread_set_main, void, (MonoThread * thread))                                                               \
    X(mono_set_find_plugin_callback, void, (MonoFindPluginCallback callback))                                          \
    X(mono_set_korva_secure_enabled, void, (MonoBool enabled))                                                         \
    X(mono_set_korva_secure_callback, void, (void* callback))                                                          \
    X(mono_set_korva_pinvoke_enabled, void, (MonoBool enabled))                                                        \
    X(SetNativeSigsegvHandlerWin, void, (MonoNativeCrashHandler handler))                                              \
    X(korva_mono_redirect_output, void, (const char* outputPath, const char* errorPath))                               \
    X(korva_mono_close_output, void, ())                                                                               \
    X(mono_class_get_nesting_type, MonoClass*, (MonoClass * klass))                                                    \
    X(mono_class_vtable, MonoVTable*, (MonoDomain * domain, MonoClass * klass))                                        \
    X(mono_method_get_object, MonoObject*, (MonoDomain * domain, MonoMethod * method, MonoClass * reflectedClass))     \
    X(mono_method_signature, MonoMethodSignature*, (MonoMethod * method))                                              \
    X(mono_signature_get_params, MonoType*, (MonoMethodSignature * signature, void** iterator))                        \
    X(mono_signature_get_return_type, MonoType*, (MonoMethodSignature * signature))                                    \
    X(mono_class_get_type, MonoType*, (MonoClass * klass))                                                             \
    X(mono_gc_disable, void, ())                                                                                       \
    X(mono_debug_init, void, (int format))                                                                             \
    X(mono_debug_open_image_from_memory, void, (MonoImage * image, const uint8_t* rawContents, int size))              \
    X(mono_field_get_flags, uint32_t, (MonoClassField * field))                                                        \
    X(mono_image_open_from_data_full, MonoImage*,                                                                      \
      (char* data, uint32_t length, MonoBool needCopy, int* status, MonoBool reflectionOnly))                          \
    X(mono_assembly_load_from, MonoAssembly*, (MonoImage * image, const char* fileName, int* status))                  \
    X(mono_value_box, MonoObject*, (MonoDomain * domain, MonoClass * klass, void* value))                              \
    X(mono_class_get_image, MonoImage*, (MonoClass * klass))                                                           \
    X(mono_signature_is_instance, MonoBool, (MonoMethodSignature * signature))                                         \
    X(mono_method_get_last_managed, MonoMethod*, ())                                                                   \
    X(mono_get_enum_class, MonoClass*, ())                                                                             \
    X(mono_class_get_byref_type, MonoType*, (MonoClass * klass))                                                       \
    X(mono_field_static_get_value, void, (MonoVTable * vtable, MonoClassField * field, void* value))                   \
    X(mono_gchandle_new, uint32_t, (MonoObject * object, MonoBool pinned))                                             \
    X(mono_gchandle_get_target, MonoObject*, (uint32_t handle))                                                        \
    X(mono_gchandle_new_weakref, uint32_t, (MonoObject * object, MonoBool trackResurrection))                          \
    X(mono_assembly_get_object, MonoObject*, (MonoDomain * domain, MonoAssembly * assembly))                           \
    X(mono_gchandle_free, void, (uint32_t handle))                                                                     \
    X(mono_activate_security_manager, void, ())                                                                        \
    X(GC_free, void, (void* memory))                                                                                   \
    X(GC_malloc_uncollectable, void*, (size_t size))                                                                   \
    X(mono_class_get_properties, MonoProperty*, (MonoClass * klass, void** iterator))                                  \
    X(mono_property_get_get_method, MonoMethod*, (MonoProperty * property))                                            \
    X(mono_object_new_alloc_specific, MonoObject*, (MonoVTable * vtable))                                              \
    X(mono_object_new_specific, MonoObject*, (MonoVTable * vtable))                                                    \
    X(mono_gc_collect, void, (int generation))                                                                         \
    X(mono_gc_max_generation, int, ())                                                                                 \
    X(mono_image_get_assembly, MonoAssembly*, (MonoImage * image))                                                     \
    X(mono_assembly_open, MonoAssembly*, (const char* fileName, int* status))                                          \
    X(mono_class_is_enum, MonoBool, (MonoClass * klass))                                                               \
    X(mono_class_instance_size, int32_t, (MonoClass * klass))                                                          \
    X(mono_image_get_filename, const char*, (MonoImage * image))                                                       \
    X(mono_assembly_load_from_full, MonoAssembly*,                                                                     \
      (MonoImage * image, const char* fileName, int* status, MonoBool reflectionOnly))                                 \
    X(mono_assembly_preload_references, MonoBool, (MonoAssembly * assembly))                                           \
    X(mono_class_get_interfaces, MonoClass*, (MonoClass * klass, void** iterator))                                     \
    X(mono_assembly_close, void, (MonoAssembly * assembly))                                                            \
    X(mono_class_get_property_from_name, MonoProperty*, (MonoClass * klass, const char* name))                         \
    X(mono_class_get_method_from_name, MonoMethod*, (MonoClass * klass, const char* name, int parameterCount))         \
    X(mono_class_from_mono_type, MonoClass*, (MonoType * type))                                                        \
    X(mono_domain_set, MonoBool, (MonoDomain * domain, MonoBool force))                                                \
    X(mono_thread_push_appdomain_ref, void, (MonoDomain * domain))                                                     \
    X(mono_thread_pop_appdomain_ref, void, ())                                                                         \
    X(mono_runtime_exec_main, int, (MonoMethod * method, MonoArray * arguments, MonoObject * *exception))              \
    X(mono_get_corlib, MonoImage*, ())                                                                                 \
    X(mono_class_get_field_from_name, MonoClassField*, (MonoClass * klass, const char* name))                          \
    X(mono_class_get_flags, uint32_t, (MonoClass * klass))                                                             \
    X(mono_parse_default_optimizations, uint32_t, (const char* options))                                               \
    X(mono_set_defaults, void, (int verboseLevel, uint32_t optimizations))                                             \
    X(mono_set_dirs, void, (const char* assemblyFolder, const char* configFolder))                                     \
    X(mono_set_assembly_paths, void, (const char** paths))                                                             \
    X(ves_icall_System_AppDomain_InternalUnload, void, (int32_t domainID))                                             \
    X(ves_icall_System_AppDomain_createDomain, MonoObject*, (MonoString * friendlyName, MonoObject * setup))           \
    X(mono_object_unbox, void*, (MonoObject * object))                                                                 \
    X(mono_custom_attrs_get_attr, MonoObject*, (MonoCustomAttrInfo * info, MonoClass * attributeClass))                \
    X(mono_custom_attrs_has_attr, MonoBool, (MonoCustomAttrInfo * info, MonoClass * attributeClass))                   \
    X(mono_custom_attrs_from_field, MonoCustomAttrInfo*, (MonoClass * klass, MonoClassField * field))                  \
    X(mono_custom_attrs_from_method, MonoCustomAttrInfo*, (MonoMethod * method))                                       \
    X(mono_custom_attrs_from_class, MonoCustomAttrInfo*, (MonoClass * klass))                                          \
    X(mono_custom_attrs_free, void, (MonoCustomAttrInfo * info))                                                       \
    X(g_free, void, (void* memory))                                                                                    \
    X(g_strdup, char*, (const char* text))                                                                             \
    X(g_mem_set_vtable, void, (void* vtable))                                                                          \
    X(mono_dllmap_insert, void,                                                                                        \
      (MonoImage * image, const char* dll, const char* function, const char* targetDll, const char* targetFunction))   \
    X(mono_field_get_offset, uint32_t, (MonoClassField * field))                                                       \
    X(mono_class_value_size, int32_t, (MonoClass * klass, uint32_t * alignment))                                       \
    X(mono_runtime_set_pending_exception, MonoBool, (MonoException * exception, MonoBool overwrite))                   \
    X(mono_gc_wbarrier_set_field, void, (MonoObject * object, void* field, MonoObject* value))                         \
    X(mono_gc_wbarrier_set_arrayref, void, (MonoArray * array, void* slot, MonoObject* value))                         \
    X(mono_gc_wbarrier_generic_store, void, (void* slot, MonoObject* value))                                           \
    X(mono_string_chars, uint16_t*, (MonoString * string))                                                             \
    X(mono_string_length, int32_t, (MonoString * string))                                                              \
    X(mono_string_new_len, MonoString*, (MonoDomain * domain, const char* text, uint32_t length))                      \
    X(mono_array_addr_with_size, char*, (MonoArray * array, int32_t elementSize, uintptr_t index))                     \
    X(mono_array_length, uintptr_t, (MonoArray * array))                                                               \
    X(mono_jit_info_table_find, MonoJitInfo*, (MonoDomain * domain, void* address))                                    \
    X(mono_method_get_unmanaged_thunk, void*, (MonoMethod * method))                                                   \
    X(mono_reflection_type_get_type, MonoType*, (MonoObject * reflectionType))
