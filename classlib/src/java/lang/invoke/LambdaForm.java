package java.lang.invoke;

/** The form of a method handle: the member name its invocation enters. */
final class LambdaForm {
  final MemberName vmentry;

  LambdaForm(MemberName vmentry) {
    this.vmentry = vmentry;
  }
}
