package java.lang.annotation;

/** Marks an annotation type that subclasses inherit from their superclass. */
@Documented
@Retention(RetentionPolicy.RUNTIME)
@Target(ElementType.ANNOTATION_TYPE)
public @interface Inherited {}
