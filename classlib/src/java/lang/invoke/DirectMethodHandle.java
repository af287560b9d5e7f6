package java.lang.invoke;

/** A handle of one member, reached by its reference kind. */
final class DirectMethodHandle extends MethodHandle {
  final MemberName member;

  DirectMethodHandle(MethodType type, MemberName member) {
    super(type, null);
    this.member = member;
  }

  int referenceKind() {
    return member.referenceKind();
  }
}
